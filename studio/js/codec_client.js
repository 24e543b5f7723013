// The page's side of a codec thread (worker.js): requests as promises,
// progress through a callback. A worker that is ended (a cancelled job)
// fails what it still had to answer.

export class CodecThread {
  constructor(scriptUrl) {
    this.worker = new Worker(scriptUrl);
    this.pending = new Map(); // request id -> {resolve, reject, onProgress}
    this.nextId = 1;
    this.worker.onmessage = (event) => this.answer(event.data);
    this.worker.onerror = (event) => this.failAll(event.message || 'The codec could not start.');
  }

  request(op, args = {}, transfer = [], onProgress = null) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, onProgress });
      this.worker.postMessage({ id, op, args }, transfer);
    });
  }

  answer(message) {
    const waiting = this.pending.get(message.id);
    if (!waiting) return;
    if (message.progress) {
      if (waiting.onProgress) waiting.onProgress(message.progress);
      return;
    }
    this.pending.delete(message.id);
    if (message.ok) waiting.resolve(message.result);
    else waiting.reject(new Error(message.message));
  }

  failAll(text) {
    for (const waiting of this.pending.values()) waiting.reject(new Error(text));
    this.pending.clear();
  }

  end(reason) {
    this.worker.terminate();
    this.failAll(reason);
  }
}

// The codec thread's script, inlined in the page as text.
export function codecScriptUrl() {
  const source = document.getElementById('codec-worker-source').textContent;
  return URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
}
