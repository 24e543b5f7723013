// sticonv import through the C interface (capi/sti_capi.h): a folder in
// export's layout held by the core (opened from its sti.json, or made from
// a file), its edits, the import run a page at a time, the plan of import
// --recursive, and a new file from a picture as stihost save makes it. The
// page never reads or writes sti.json itself: each object here is a thin
// owner of one of the interface's handles.
import { CapiError } from './capi.js';

const FOLDER_INFO_FIELDS = [
  ['form', 'u32'], ['width', 'u32'], ['height', 'u32'], ['pageCount', 'u32'], ['pageRecords', 'u32'], ['heldFiles', 'u32'],
];
const FOLDER_PAGE_FIELDS = [
  ['width', 'u32'], ['height', 'u32'], ['x', 'i32'], ['y', 'i32'], ['empty', 'u32'], ['held', 'u32'], ['hasRecord', 'u32'],
];
const IMPORT_STEP_FIELDS = [
  ['kind', 'u32'], ['pagesDone', 'u32'], ['pageCount', 'u32'], ['noteCount', 'u32'], ['fileSize', 'u64'],
];
const SLOT_HANDLE = 8;
const SLOT_POINTER = 16;
const SLOT_SIZE = 24;
const SLOT_STRUCT = 32;

export const IMPORT_BUILT = 1;
export const IMPORT_NEEDS_PICTURE = 2;
export const IMPORT_NEEDS_BYTES = 3;
export const IMPORT_DONE = 4;

function halves(value) {
  return [value % 0x100000000, Math.floor(value / 0x100000000)];
}

// Runs `use(info, samples, samplesSize (2 halves), palette, paletteSize
// (2 halves), alpha, alphaSize (2 halves))` with a decoded PNG
// ({width, height, colourType, keyed, samples, palette, alpha}, png_read.js)
// copied into the module.
function withPicture(capi, picture, use) {
  const info = new Uint32Array([picture.width, picture.height, picture.colourType, picture.keyed ? 1 : 0]);
  return capi.withBytes(new Uint8Array(info.buffer), (infoAddress) =>
    capi.withBytes(picture.samples, (samples) =>
      capi.withBytes(picture.palette, (palette) =>
        capi.withBytes(picture.alpha, (alpha) =>
          use(infoAddress, samples, ...halves(picture.samples.length), palette, ...halves(picture.palette.length),
            alpha, ...halves(picture.alpha.length))))));
}

export class Folder {
  // sticonv import's reading of DIR/sti.json (`bytes`), DIR named `dir`.
  static open(capi, bytes, dir) {
    return new Folder(capi, capi.handleFrom((slot) => capi.withBytes(bytes, (data) =>
      capi.withText(dir, (dirText) => capi.call('sti_capi_folder_open', data, ...halves(bytes.length), dirText, slot)))));
  }

  // The folder "sticonv export NAME DIR" writes for the file `bytes`.
  static fromFile(capi, bytes, name, dir) {
    return new Folder(capi, capi.handleFrom((slot) => capi.withFile(bytes, name, (...file) =>
      capi.withText(dir, (dirText) => capi.call('sti_capi_folder_from_file', ...file, dirText, slot)))));
  }

  constructor(capi, handle) {
    this.capi = capi;
    this.handle = handle;
  }

  free() {
    this.capi.m._sti_capi_folder_free(this.handle);
    this.handle = 0;
  }

  // {form, width, height, pageCount, pageRecords, heldFiles, fileName}.
  info() {
    const { capi } = this;
    const at = capi.scratch + SLOT_STRUCT;
    capi.call('sti_capi_folder_info', this.handle, at, capi.scratch + SLOT_POINTER);
    return { ...capi.readStruct(at, FOLDER_INFO_FIELDS), fileName: capi.text(capi.u32(capi.scratch + SLOT_POINTER)) };
  }

  // {width, height, x, y, empty, held, hasRecord, png}.
  page(index) {
    const { capi } = this;
    const at = capi.scratch + SLOT_STRUCT;
    capi.call('sti_capi_folder_page', this.handle, index, at, capi.scratch + SLOT_POINTER);
    return { ...capi.readStruct(at, FOLDER_PAGE_FIELDS), png: capi.text(capi.u32(capi.scratch + SLOT_POINTER)) };
  }

  manifest() {
    return this.capi.pointedBytes('sti_capi_folder_manifest', this.handle);
  }

  replacePage(page, picture) {
    withPicture(this.capi, picture, (...args) => this.capi.call('sti_capi_folder_replace_page', this.handle, page, ...args));
  }

  addPage(position, x, y, picture) {
    withPicture(this.capi, picture, (...args) =>
      this.capi.call('sti_capi_folder_add_page', this.handle, position, x, y, ...args));
  }

  removePage(page) {
    this.capi.call('sti_capi_folder_remove_page', this.handle, page);
  }

  movePage(from, to) {
    this.capi.call('sti_capi_folder_move_page', this.handle, from, to);
  }

  setOffsets(page, x, y) {
    this.capi.call('sti_capi_folder_set_offsets', this.handle, page, x, y);
  }
}

// "sticonv import DIR OUTPUT [--nearest]" on a folder, a step at a time.
export class Import {
  constructor(capi, folder, output, nearest) {
    this.capi = capi;
    this.handle = capi.handleFrom((slot) => capi.withText(output, (text) =>
      capi.call('sti_capi_import_begin', folder.handle, text, nearest ? 1 : 0, slot)));
  }

  free() {
    this.capi.m._sti_capi_import_free(this.handle);
    this.handle = 0;
  }

  // {kind, pagesDone, pageCount, noteCount, fileSize, fileName}.
  next() {
    const { capi } = this;
    const at = capi.scratch + SLOT_STRUCT;
    capi.call('sti_capi_import_next', this.handle, at, capi.scratch + SLOT_POINTER);
    return { ...capi.readStruct(at, IMPORT_STEP_FIELDS), fileName: capi.text(capi.u32(capi.scratch + SLOT_POINTER)) };
  }

  givePicture(picture) {
    withPicture(this.capi, picture, (...args) => this.capi.call('sti_capi_import_give_picture', this.handle, ...args));
  }

  giveBytes(bytes) {
    this.capi.withBytes(bytes, (data) => this.capi.call('sti_capi_import_give_bytes', this.handle, data, ...halves(bytes.length)));
  }

  // Always throws: sticonv's message for the file that cannot be had.
  refuseFile(reason) {
    this.capi.withText(reason, (text) => this.capi.call('sti_capi_import_refuse_file', this.handle, text));
    throw new CapiError(`The import went on without ${reason}.`);
  }

  file() {
    return this.capi.pointedBytes('sti_capi_import_file', this.handle);
  }

  notes(count) {
    const notes = [];
    for (let i = 0; i < count; i++) notes.push(this.capi.pointedText('sti_capi_import_note', this.handle, i));
    return notes;
  }
}

// The plan of "sticonv import --recursive ROOT OUTDIR" over a tree's paths.
export class ImportTree {
  constructor(capi, root, outDir, paths) {
    this.capi = capi;
    this.handle = capi.withPathTable(paths, (table) => capi.handleFrom((slot) => capi.withText(root, (rootText) =>
      capi.withText(outDir, (outText) => capi.call('sti_capi_import_tree_make', rootText, outText, table, paths.length, slot)))));
  }

  free() {
    this.capi.m._sti_capi_import_tree_free(this.handle);
    this.handle = 0;
  }

  // [{manifestPath, dir, folder}]: each exported folder, in sticonv's order.
  folders() {
    const { capi } = this;
    capi.call('sti_capi_import_tree_count', this.handle, capi.scratch + SLOT_SIZE);
    const count = capi.u32(capi.scratch + SLOT_SIZE);
    const base = capi.scratch + SLOT_STRUCT;
    const folders = [];
    for (let i = 0; i < count; i++) {
      capi.call('sti_capi_import_tree_folder', this.handle, i, base, base + 4, base + 8);
      folders.push({ manifestPath: capi.u32(base), dir: capi.text(capi.u32(base + 4)), folder: capi.text(capi.u32(base + 8)) });
    }
    return folders;
  }

  giveManifest(index, bytes) {
    this.capi.withBytes(bytes, (data) =>
      this.capi.call('sti_capi_import_tree_give_manifest', this.handle, index, data, ...halves(bytes.length)));
  }

  // Throws sticonv's refusal of the command as a whole.
  check() {
    this.capi.call('sti_capi_import_tree_check', this.handle);
  }

  // {place, output, failure} of folder `index`, once checked.
  output(index) {
    const { capi } = this;
    const base = capi.scratch + SLOT_STRUCT;
    capi.call('sti_capi_import_tree_output', this.handle, index, base, base + 4, base + 8);
    const [place, output, failure] = [0, 4, 8].map((offset) => capi.text(capi.u32(base + offset)));
    return { place, output, failure };
  }
}

// The file "stihost save IN.png OUT.sti" writes for width x height pixels
// of red, green, blue and alpha (`rgba`).
export function stiFromPicture(capi, rgba, width, height) {
  const bytes = capi.handleFrom((slot) => capi.withBytes(rgba, (pixels) =>
    capi.call('sti_capi_sti_from_picture', pixels, ...halves(rgba.length), width, height, 0, slot)));
  try {
    const data = capi.m._sti_capi_bytes_data(bytes);
    // A 64-bit result arrives as its low half; the files the codec writes stay below 4 GiB.
    const size = capi.m._sti_capi_bytes_size(bytes) >>> 0;
    return capi.heap.slice(data, data + size);
  } finally {
    capi.m._sti_capi_bytes_free(bytes);
  }
}
