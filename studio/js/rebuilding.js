// Building STI files in the page as sticonv import builds them: an export
// opened (a zip, or a folder, of one file's export or a tree of them) and
// each of its folders built; the file on show edited (a page replaced,
// added, removed or moved, its offsets changed) and built again from its
// folder with every edit made so far; a new file made from a picture.
// Each build runs as a job (rebuild_jobs.js); an edit that the build
// refuses is not kept, and its message is shown.
import { offerDownload, setNotice, stemOf } from './views.js';
import { ZIP_LARGEST_CONTENT } from './zip_read.js';
import { checkNewPictureSize } from './limits_text.js';

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const MANIFEST = 'sti.json';

const lastPart = (path) => path.slice(path.lastIndexOf('/') + 1);
const folderOf = (path) => (path.includes('/') ? path.slice(0, path.lastIndexOf('/')) : '');

// Whether what was given holds an export: a zip alone, or a sti.json.
export function holdsExport({ entries }) {
  return (entries.length === 1 && /\.zip$/i.test(entries[0].path)) || entries.some((entry) => lastPart(entry.path) === MANIFEST);
}

function tooLarge(name) {
  return `${name}: more than ${ZIP_LARGEST_CONTENT} bytes, more than the page reads at once`;
}

// The bytes of a file the user gave, at most ZIP_LARGEST_CONTENT; a file
// that cannot be read is named.
async function bytesOf(blob) {
  if (blob.size > ZIP_LARGEST_CONTENT) throw new Error(tooLarge(blob.name));
  try {
    return new Uint8Array(await blob.arrayBuffer());
  } catch (error) {
    throw new Error(`${blob.name}: cannot read it: ${error.message}`);
  }
}

// Runs `work`: what fails before its job runs (a file that cannot be
// read) is shown, and each build that ends, failed or not, is counted on
// the page's body (data-builds), for whoever waits for one to end.
function attempt(work) {
  return work()
    .catch((error) => setNotice(error.message))
    .finally(() => {
      document.body.dataset.builds = String(Number(document.body.dataset.builds || 0) + 1);
    });
}

// A picture the browser can show, as its decoded red, green, blue and alpha.
async function decodeInBrowser(blob) {
  let bitmap;
  try {
    bitmap = await createImageBitmap(blob, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  } catch {
    throw new Error(`${blob.name}: this browser cannot show it as a picture`);
  }
  const { width, height } = bitmap;
  const refusal = checkNewPictureSize(blob.name, width, height);
  if (refusal) {
    bitmap.close();
    throw new Error(refusal);
  }
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  return { width, height, rgba: new Uint8Array(context.getImageData(0, 0, width, height).data.buffer) };
}

export class Rebuilding {
  constructor(app) {
    this.app = app;
  }

  // What was given ({root, entries: [{file, path}]}): a zip alone, or the
  // files of a folder or of what was dropped.
  async openExport(gathered) {
    const { entries } = gathered;
    if (entries.length === 1 && /\.zip$/i.test(entries[0].path)) return this.openZip(entries[0].file);
    return this.openFolder(gathered);
  }

  openZip(blob) {
    return attempt(async () => {
      const bytes = await bytesOf(blob);
      const root = stemOf(blob.name);
      const args = { kind: 'openExport', zip: { bytes: bytes.buffer, name: blob.name }, root, nearest: this.app.state.nearest };
      await this.build(args, root, [bytes.buffer]);
    });
  }

  // Only the files of the folders that hold a sti.json are read; the
  // others are named, for the plan, but not read.
  openFolder({ root, entries }) {
    return attempt(async () => {
      const exported = new Set(entries.filter((e) => lastPart(e.path) === MANIFEST).map((e) => folderOf(e.path)));
      const wanted = entries.filter((e) => exported.has(folderOf(e.path)));
      const name = root === null ? '' : root;
      // Each size below 2^53: the sum is exact until it passes the limit.
      if (wanted.reduce((sum, e) => sum + e.file.size, 0) > ZIP_LARGEST_CONTENT) throw new Error(tooLarge(name || 'The export'));
      const read = await Promise.all(entries.map(async ({ file, path }) => ({
        path, bytes: exported.has(folderOf(path)) ? await bytesOf(file) : new Uint8Array(0),
      })));
      await this.build({ kind: 'openExport', entries: read, root: name, nearest: this.app.state.nearest }, name, []);
    });
  }

  async build(args, root, transfer) {
    const result = await this.app.jobs.run(args, transfer);
    if (!result) return;
    const { built, tree } = result;
    await this.app.opening.openBuilt(built, root);
    // What sticonv import prints on standard error, in its order.
    const lines = built.flatMap((file) => (file.failure ? [file.failure] : file.notes));
    const imported = built.filter((file) => !file.failure).length;
    if (tree) lines.push(`${imported} ${imported === 1 ? 'file' : 'files'} imported, ${built.length - imported} failed`);
    setNotice(lines.join('\n'));
  }

  // Builds the file on show with `edit` after its earlier edits; shows page
  // `page` of the result.
  edit(edit, page) {
    return attempt(() => this.buildEdited(edit, page));
  }

  async buildEdited(edit, page) {
    const { state } = this.app;
    const file = state.current;
    if (!file || !file.source || state.job) return;
    const edits = [...file.edits, edit];
    const result = await this.app.jobs.run({
      kind: 'rebuild', source: file.source, edits, output: file.output, nearest: state.nearest,
    });
    if (!result) return;
    file.edits = edits;
    file.notes = result.notes;
    await this.app.opening.openBytes(file, result.bytes);
    this.app.fileList.update(file);
    this.app.show(file, page);
    setNotice(result.notes.join('\n'));
  }

  pngEdit(input, make) {
    const blob = input.files[0];
    input.value = '';
    if (!blob) return Promise.resolve();
    return attempt(async () => {
      const [edit, page] = make({ name: blob.name, bytes: await bytesOf(blob) });
      await this.buildEdited(edit, page);
    });
  }

  replacePage(input) {
    const { page } = this.app.state;
    return this.pngEdit(input, (png) => [{ op: 'replace', page, png }, page]);
  }

  // After the page on show, at the offsets the fields give.
  addPage(input, x, y) {
    const { page, current } = this.app.state;
    const position = current && current.summary ? page + 1 : 0;
    return this.pngEdit(input, (png) => [{ op: 'add', position, x, y, png }, position]);
  }

  removePage() {
    const { page } = this.app.state;
    return this.edit({ op: 'remove', page }, Math.max(page - 1, 0));
  }

  movePage(by) {
    const { page } = this.app.state;
    const to = page + by;
    if (to < 0) return;
    return this.edit({ op: 'move', from: page, to }, to);
  }

  setOffsets(x, y) {
    const { page } = this.app.state;
    return this.edit({ op: 'offsets', page, x, y }, page);
  }

  // The file on show as it stands, under the last part of its name.
  save() {
    const file = this.app.state.current;
    if (file && file.bytes) offerDownload(file.bytes, lastPart(file.name), 'application/octet-stream');
  }

  // Every file of the list, each at its place.
  async saveAll() {
    const { state } = this.app;
    const files = state.files.filter((file) => file.bytes).map((file) => ({ place: file.place, bytes: file.bytes }));
    if (files.length === 0) return;
    const result = await this.app.jobs.run({ kind: 'zipBuilt', files });
    if (result) offerDownload(result.bytes, `${state.root || 'sti-files'}.zip`, 'application/zip');
  }

  // A new file from the picture `blob`: a PNG through the page's reader,
  // any other picture through the browser; listed after the others.
  fromPicture(input) {
    const blob = input.files[0];
    input.value = '';
    if (!blob) return Promise.resolve();
    return attempt(() => this.buildFromPicture(blob));
  }

  async buildFromPicture(blob) {
    if (this.app.state.job) return;
    const bytes = await bytesOf(blob);
    const isPng = PNG_SIGNATURE.every((b, i) => bytes[i] === b);
    const args = isPng
      ? { kind: 'fromPicture', name: blob.name, bytes }
      : { kind: 'fromPicture', name: blob.name, picture: await decodeInBrowser(blob) };
    const result = await this.app.jobs.run(args);
    if (!result) return;
    const name = `${stemOf(blob.name)}.sti`;
    const source = { kind: 'file', bytes: result.bytes, name, dir: stemOf(blob.name) };
    const file = this.app.opening.add({ name, path: name, source });
    await this.app.opening.openBytes(file, result.bytes);
    this.app.fileList.update(file);
    this.app.show(file, 0);
    setNotice(`${name} made from ${blob.name}.`);
  }
}
