// Opening what the user gave: each file checked against sticonv's size
// limit before it is read, then read and opened in the codec thread, and
// listed as it comes. A folder's files are the inputs of sticonv's export
// --recursive plan, in its order and under its names (FOLDER/PATH). The
// files an import built are listed the same way, under their places.
import { byId, element, setNotice, stemOf } from './views.js';

const STI_NAME = /\.sti$/i;

export class Opening {
  constructor(app) {
    this.app = app;
    this.generation = 0; // a newer open makes an older one stop
  }

  // Empties the list for a new open; gives the open's generation.
  reset(root) {
    const { state, codec } = this.app;
    this.app.player.stop();
    for (const file of state.files) if (file.fileId) codec.request('close', { file: file.fileId });
    state.files = [];
    state.root = root;
    state.current = null;
    byId('file-list').replaceChildren();
    setNotice('');
    return ++this.generation;
  }

  async open(gathered) {
    const { state } = this.app;
    const generation = this.reset(gathered.root);
    const inputs = await this.inputsOf(gathered);
    byId('no-files').hidden = inputs.length > 0;
    if (inputs.length === 0) setNotice(gathered.entries.length ? 'None of these files is an STI file.' : '');
    for (const input of inputs) {
      if (generation !== this.generation) return;
      const file = this.add({ name: input.name, path: input.path });
      await this.read(file, input.file);
      this.settle(file);
    }
  }

  // The files an import built ([{place, output, source, bytes, notes,
  // failure}]), listed by their places; a failed one shows its message.
  async openBuilt(built, root) {
    const generation = this.reset(built.length > 1 ? root : null);
    byId('no-files').hidden = built.length > 0;
    for (const made of built) {
      if (generation !== this.generation) return;
      const file = this.add({ name: made.place, path: made.place, output: made.output, source: made.source, notes: made.notes });
      if (made.bytes) await this.openBytes(file, made.bytes);
      else this.refuse(file, made.failure);
      this.settle(file);
    }
  }

  // A file of the list, as it is before it is read: {key, name, path,
  // bytes, fileId, facts, summary, openError} and what rebuilding it needs:
  // its source (the folder its edits start from), its edits, its output's
  // name in messages and its place in a zip of built files.
  add({ name, path, output = name, source = null, notes = [] }) {
    const { state } = this.app;
    const file = {
      key: state.files.length, name, path, bytes: null, fileId: 0, facts: null, summary: null, openError: '',
      source, edits: [], output, place: path, notes,
    };
    state.files.push(file);
    this.app.fileList.add(file);
    byId('no-files').hidden = true;
    return file;
  }

  settle(file) {
    const { state } = this.app;
    this.app.fileList.update(file);
    if (!state.current) this.app.show(file);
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
    try {
      await this.app.codec.request('checkSize', { name: file.name, size: blob.size });
      const bytes = new Uint8Array(await blob.arrayBuffer());
      // Its edits start from its export, as "sticonv export NAME STEM" writes it.
      file.source = { kind: 'file', bytes, name: file.name, dir: stemOf(file.name) };
      await this.openBytes(file, bytes);
    } catch (error) {
      this.refuse(file, error.message);
    }
  }

  // Opens `bytes` as the file's contents in the codec thread, in place of
  // what it held.
  async openBytes(file, bytes) {
    const { codec } = this.app;
    if (file.fileId) codec.request('close', { file: file.fileId });
    file.fileId = 0;
    file.bytes = bytes;
    try {
      const opened = await codec.request('open', { bytes, name: file.name });
      file.fileId = opened.file;
      file.facts = opened.facts;
      file.openError = opened.openError || '';
      file.summary = opened.file ? { info: opened.info, pages: opened.pages, palette: opened.palette, rgb: opened.rgb } : null;
    } catch (error) {
      this.refuse(file, error.message);
    }
  }

  refuse(file, message) {
    file.facts = { text: '', json: '', failure: '', refusal: message };
    file.openError = message;
    file.summary = null;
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
  const edits = file.edits.length;
  const edited = edits ? `, ${edits} edit${edits === 1 ? '' : 's'}` : '';
  return `${count} page${count === 1 ? '' : 's'}${problem}${edited}`;
}
