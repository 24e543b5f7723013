// The export buttons: each runs a job (job_runner.js) and offers the file
// it made for download.
import { offerDownload, setNotice, stemOf } from './views.js';

export class Exports {
  constructor(app) {
    this.app = app;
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
    if (!state.current || !state.current.bytes) return;
    const result = await this.app.jobs.run(args);
    if (!result) return;
    offerDownload(result.bytes, nameOf(result), type);
    const lines = [...(result.notes || []), ...(result.failures || [])];
    if (result.failures && result.failures.length)
      lines.push(`${result.exported} files exported, ${result.failures.length} failed.`);
    setNotice(lines.join('\n'));
  }
}
