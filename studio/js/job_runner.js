// Long work in a codec thread of its own (jobs.js), one job at a time, with
// its progress and a Cancel button; the controls that start work are
// disabled meanwhile. Cancelling ends the thread at once, whatever it was
// doing.
import { CodecThread } from './codec_client.js';
import { byId, setNotice } from './views.js';

export class JobRunner {
  constructor(app) {
    this.app = app;
    byId('cancel').addEventListener('click', () => this.cancel());
  }

  get running() {
    return this.app.state.job !== null;
  }

  // Runs the job `args`; gives its result, or null when it failed (its
  // message shown) or was cancelled, or another job is running.
  async run(args, transfer = []) {
    const { state } = this.app;
    if (state.job) return null;
    const thread = new CodecThread(this.app.scriptUrl);
    const starter = document.activeElement; // gets the focus back from Cancel
    state.job = thread;
    this.busy(true, 'Starting');
    setNotice('');
    try {
      return await thread.request('job', args, transfer, ({ done, total, text }) => this.progress(done, total, text));
    } catch (error) {
      setNotice(thread.cancelled ? 'Cancelled.' : error.message);
      return null;
    } finally {
      thread.end('Ended.');
      state.job = null;
      this.busy(false, '');
      if (starter && starter.isConnected && !starter.disabled) starter.focus();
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
    for (const control of document.querySelectorAll('.work-control')) control.disabled = on;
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
