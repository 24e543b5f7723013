// The export buttons: each runs a job in a codec thread of its own (jobs.js),
// with progress and a Cancel button, and offers the file it made for
// download. Cancelling ends the thread at once, whatever it was doing.
import { CodecThread } from './codec_client.js';
import { byId, offerDownload, setNotice, stemOf } from './views.js';

export class Exports {
  constructor(app) {
    this.app = app;
    byId('cancel').addEventListener('click', () => this.cancel());
  }

  pagePng() {
    const { state } = this.app;
    const file = state.current;
    this.run({ kind: 'png', bytes: file.bytes, name: file.name, page: state.page }, (result) =>
      `${stemOf(file.name)}-${result.fileName}`, 'image/png');
  }

  sheet() {
    const file = this.app.state.current;
    this.run({ kind: 'sheet', bytes: file.bytes, name: file.name, columns: this.app.state.columns },
      () => `${stemOf(file.name)}-sheet.png`, 'image/png');
  }

  gif() {
    const { state } = this.app;
    const file = state.current;
    const count = file.summary ? file.summary.pages.length : 0;
    const whole = state.first === 0 && state.last >= count - 1;
    const options = { delayMs: state.delayMs, pagesGiven: !whole, firstPage: state.first, lastPage: state.last };
    this.run({ kind: 'gif', bytes: file.bytes, name: file.name, options }, () => `${stemOf(file.name)}.gif`,
      'image/gif');
  }

  // One file alone in export's layout; several, or a folder, in export
  // --recursive's, each file's export in a folder of its own.
  zip() {
    const { state } = this.app;
    const files = state.files.filter((file) => file.bytes);
    if (files.length === 0) return;
    const single = files.length === 1 && state.root === null;
    const root = state.root === null ? '' : state.root;
    const zipName = single ? `${stemOf(files[0].name)}.zip` : `${state.root || 'sti-export'}.zip`;
    const args = {
      kind: 'zip', single, root,
      files: files.map((file) => ({ name: file.name, path: file.path, bytes: file.bytes })),
    };
    this.run(args, () => zipName, 'application/zip');
  }

  async run(args, nameOf, type) {
    const { state } = this.app;
    if (state.job || !state.current || !state.current.bytes) return;
    const thread = new CodecThread(this.app.scriptUrl);
    const starter = document.activeElement; // gets the focus back from Cancel
    state.job = thread;
    this.busy(true, 'Starting');
    setNotice('');
    try {
      const result = await thread.request('job', args, [], ({ done, total, text }) => this.progress(done, total, text));
      offerDownload(result.bytes, nameOf(result), type);
      const lines = [...(result.notes || []), ...(result.failures || [])];
      if (result.failures && result.failures.length)
        lines.push(`${result.exported} files exported, ${result.failures.length} failed.`);
      setNotice(lines.join('\n'));
    } catch (error) {
      if (thread.cancelled) setNotice('Cancelled.');
      else setNotice(error.message);
    } finally {
      thread.end('Ended.');
      state.job = null;
      this.busy(false, '');
      if (starter && starter.isConnected) starter.focus();
    }
  }

  cancel() {
    const thread = this.app.state.job;
    if (!thread) return;
    thread.cancelled = true;
    thread.end('Cancelled.');
  }

  busy(on, text) {
    byId('work').hidden = !on;
    for (const id of ['export-png', 'export-sheet', 'export-gif', 'export-zip']) byId(id).disabled = on;
    this.progress(0, 0, text);
    if (on) byId('cancel').focus();
  }

  progress(done, total, text) {
    const bar = byId('work-progress');
    if (total > 0) {
      bar.max = total;
      bar.value = done;
    } else {
      bar.removeAttribute('value');
    }
    byId('work-text').textContent = text;
  }
}
