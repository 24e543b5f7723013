// Opening what the user gave: each file checked against sticonv's size
// limit before it is read, then read and opened in the codec thread, and
// listed as it comes. A folder's files are the inputs of sticonv's export
// --recursive plan, in its order and under its names (FOLDER/PATH).
import { byId, element, setNotice } from './views.js';

const STI_NAME = /\.sti$/i;

export class Opening {
  constructor(app) {
    this.app = app;
    this.generation = 0; // a newer open makes an older one stop
  }

  async open(gathered) {
    const { state, codec } = this.app;
    const generation = ++this.generation;
    this.app.player.stop();
    for (const file of state.files) if (file.fileId) codec.request('close', { file: file.fileId });
    state.files = [];
    state.root = gathered.root;
    state.current = null;
    byId('file-list').replaceChildren();
    setNotice('');
    const inputs = await this.inputsOf(gathered);
    byId('no-files').hidden = inputs.length > 0;
    if (inputs.length === 0) setNotice(gathered.entries.length ? 'None of these files is an STI file.' : '');
    for (const input of inputs) {
      if (generation !== this.generation) return;
      const file = { key: state.files.length, name: input.name, path: input.path, bytes: null, fileId: 0 };
      state.files.push(file);
      this.app.fileList.add(file);
      await this.read(file, input.file);
      this.app.fileList.update(file);
      if (!state.current) this.app.show(file);
    }
  }

  async inputsOf({ root, entries }) {
    if (root === null) return entries.map(({ file, path }) => ({ file, path, name: path }));
    try {
      const plan = await this.app.codec.request('plan', { root, paths: entries.map((entry) => entry.path) });
      return plan.map((input) => ({ file: entries[input.path].file, path: entries[input.path].path, name: input.name }));
    } catch (error) {
      // sticonv would refuse to export this tree; the files still open for viewing.
      setNotice(error.message);
      return entries
        .filter((entry) => STI_NAME.test(entry.path))
        .map(({ file, path }) => ({ file, path, name: `${root}/${path}` }));
    }
  }

  async read(file, blob) {
    const { codec } = this.app;
    try {
      await codec.request('checkSize', { name: file.name, size: blob.size });
      file.bytes = new Uint8Array(await blob.arrayBuffer());
      const opened = await codec.request('open', { bytes: file.bytes, name: file.name });
      file.fileId = opened.file;
      file.facts = opened.facts;
      file.openError = opened.openError || '';
      file.summary = opened.file ? { info: opened.info, pages: opened.pages, palette: opened.palette, rgb: opened.rgb } : null;
    } catch (error) {
      file.facts = { text: '', json: '', failure: '', refusal: error.message };
      file.openError = error.message;
      file.summary = null;
    }
  }
}

// The list of opened files: a button each, the one on show marked.
export class FileList {
  constructor(app) {
    this.app = app;
    this.items = new Map(); // file key -> its button
  }

  add(file) {
    const note = element('span', { className: 'file-note', textContent: 'reading...' });
    const button = element('button', { type: 'button' }, [element('span', { textContent: file.name }), note]);
    button.addEventListener('click', () => this.app.show(file));
    this.items.set(file.key, { button, note });
    byId('file-list').append(element('li', {}, [button]));
  }

  update(file) {
    const { note } = this.items.get(file.key);
    note.textContent = describe(file);
    note.classList.toggle('error', !file.summary);
  }

  mark(file) {
    for (const [key, { button }] of this.items) button.setAttribute('aria-current', String(key === file.key));
  }
}

function describe(file) {
  if (!file.summary) return 'refused';
  const count = file.summary.pages.length;
  const problem = file.facts.failure || file.facts.refusal ? ', damaged' : '';
  return `${count} page${count === 1 ? '' : 's'}${problem}`;
}
