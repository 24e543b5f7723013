// The C interface (capi/sti_capi.h) through its WebAssembly build. The
// build is a 32-bit target whose 64-bit arguments arrive as two 32-bit
// halves (low first), and whose out-arguments are read from a scratch
// block in the module's memory. Every failing call becomes a CapiError
// with the library's message.

const CAPI_VERSION = 2;
const FORM_RGB16 = 3;

export class CapiError extends Error {}

// Scratch slots for out-arguments, 8 bytes each.
const SLOT_ERROR = 0;
const SLOT_HANDLE = 8;
const SLOT_POINTER = 16;
const SLOT_SIZE = 24;
const SLOT_STRUCT = 32; // 64 bytes for the info structures
const SCRATCH_SIZE = 96;

const FILE_INFO_FIELDS = [
  ['form', 'u32'], ['flags', 'u32'], ['width', 'u16'], ['height', 'u16'],
  ['pictureWidth', 'u16'], ['pictureHeight', 'u16'], ['pageCount', 'u32'], ['firstPage', 'i32'],
  ['bitsPerPixel', 'u32'], ['paletteColours', 'u32'], ['pixelDataSize', 'u32'], ['appDataSize', 'u32'],
];
const PAGE_INFO_FIELDS = [
  ['width', 'u16'], ['height', 'u16'], ['preserved1', 'u16'], ['preserved2', 'u16'],
  ['x', 'i32'], ['y', 'i32'], ['dataOffset', 'u32'], ['dataLength', 'u32'],
];
const LIMITS_FIELDS = [
  ['fileSize', 'u64'], ['pagePixels', 'u64'], ['pageSide', 'u32'], ['canvasSide', 'u32'],
  ['shownPixels', 'u64'], ['sheetPixels', 'u64'], ['maxDelayMs', 'u32'], ['maxColumns', 'u32'],
  ['maxPageNumber', 'u32'],
];
const PICTURE_INFO_FIELDS = [
  ['format', 'u32'], ['width', 'u32'], ['height', 'u32'], ['transparentIndex', 'i32'], ['noteCount', 'u32'],
];
const OUTPUT_INFO_FIELDS = [
  ['kind', 'u32'], ['page', 'i32'], ['sameAs', 'i32'], ['format', 'u32'], ['width', 'u32'], ['height', 'u32'],
  ['size', 'u64'],
];
const GIF_INFO_FIELDS = [
  ['width', 'u32'], ['height', 'u32'], ['frameCount', 'u32'], ['delay', 'u32'], ['loopCount', 'u32'],
  ['transparentIndex', 'i32'], ['background', 'u32'], ['disposal', 'u32'], ['noteCount', 'u32'],
];
const FRAME_INFO_FIELDS = [
  ['page', 'u32'], ['x', 'u32'], ['y', 'u32'], ['width', 'u32'], ['height', 'u32'], ['delay', 'u32'],
];
const FIELD_SIZE = { u16: 2, u32: 4, i32: 4, u64: 8 };

export const OUTPUT_BYTES = 1;
export const PICTURE_INDEXED = 1;

function halves(value) {
  return [value % 0x100000000, Math.floor(value / 0x100000000)];
}

export class Capi {
  constructor(module) {
    this.m = module;
    this.scratch = module._malloc(SCRATCH_SIZE);
    if (!this.scratch) throw new CapiError('Out of memory.');
    this.decoder = new TextDecoder();
    this.call('sti_capi_check_version', CAPI_VERSION);
  }

  // `factory` is the build's module factory (createStiCapi).
  static async load(factory) {
    return new Capi(await factory());
  }

  get heap() {
    return this.m.HEAPU8;
  }

  u32(address) {
    return this.m.HEAPU32[address >>> 2];
  }

  u64(address) {
    return this.u32(address) + this.u32(address + 4) * 0x100000000;
  }

  text(address, length) {
    let end = address;
    if (length === undefined) while (this.heap[end] !== 0) end++;
    else end = address + length;
    return this.decoder.decode(this.heap.subarray(address, end));
  }

  // Calls entry `name` with `args` and the error slot; throws its message.
  call(name, ...args) {
    const errorSlot = this.scratch + SLOT_ERROR;
    this.m.HEAPU32[errorSlot >>> 2] = 0;
    if (this.m['_' + name](...args, errorSlot) === 1) return;
    const error = this.u32(errorSlot);
    if (!error) throw new CapiError(`${name} failed without a message.`);
    const message = this.text(this.m._sti_capi_error_message(error));
    this.m._sti_capi_error_free(error);
    throw new CapiError(message);
  }

  readStruct(address, fields) {
    const view = new DataView(this.heap.buffer, address);
    const result = {};
    let at = 0;
    for (const [name, type] of fields) {
      at = Math.ceil(at / FIELD_SIZE[type]) * FIELD_SIZE[type];
      if (type === 'u16') result[name] = view.getUint16(at, true);
      else if (type === 'u32') result[name] = view.getUint32(at, true);
      else if (type === 'u64') result[name] = Number(view.getBigUint64(at, true));
      else result[name] = view.getInt32(at, true);
      at += FIELD_SIZE[type];
    }
    return result;
  }

  // Copies `bytes` into the module's memory for the length of `use`.
  withBytes(bytes, use) {
    const address = this.m._malloc(Math.max(bytes.length, 1));
    if (!address) throw new CapiError('Out of memory.');
    try {
      this.heap.set(bytes, address);
      return use(address);
    } finally {
      this.m._free(address);
    }
  }

  // A buffer of `size` bytes in the module, handed to `fill`, then copied out.
  intoBytes(size, fill) {
    const address = this.m._malloc(Math.max(size, 1));
    if (!address) throw new CapiError('Out of memory.');
    try {
      fill(address, size);
      return this.heap.slice(address, address + size);
    } finally {
      this.m._free(address);
    }
  }

  // Parses a whole file; gives its handle (free with freeFile).
  openFile(bytes) {
    const slot = this.scratch + SLOT_HANDLE;
    this.withBytes(bytes, (address) => this.call('sti_capi_file_open', address, ...halves(bytes.length), slot));
    return this.u32(slot);
  }

  freeFile(file) {
    this.m._sti_capi_file_free(file);
  }

  fileInfo(file) {
    this.call('sti_capi_file_info', file, this.scratch + SLOT_STRUCT);
    return this.readStruct(this.scratch + SLOT_STRUCT, FILE_INFO_FIELDS);
  }

  pageInfo(file, index) {
    this.call('sti_capi_file_page', file, index, this.scratch + SLOT_STRUCT);
    return this.readStruct(this.scratch + SLOT_STRUCT, PAGE_INFO_FIELDS);
  }

  palette(file) {
    this.call('sti_capi_file_palette', file, this.scratch + SLOT_POINTER);
    const address = this.u32(this.scratch + SLOT_POINTER);
    return this.heap.slice(address, address + 768);
  }

  // The facts a front end shows for one opened file.
  describeFile(file) {
    const info = this.fileInfo(file);
    const pages = [];
    for (let i = 0; i < info.pageCount; i++) pages.push(this.pageInfo(file, i));
    const palette = info.form === FORM_RGB16 ? null : this.palette(file);
    return { info, pages, palette };
  }

  decodePage(file, index, width, height) {
    return this.intoBytes(width * height, (address, size) =>
      this.call('sti_capi_file_decode_page', file, index, address, ...halves(size)));
  }

  decodePicture(file, width, height) {
    return this.intoBytes(width * height, (address, size) =>
      this.call('sti_capi_file_decode_picture', file, address, ...halves(size)));
  }

  decodeRgb(file, width, height) {
    return this.intoBytes(width * height * 3, (address, size) =>
      this.call('sti_capi_file_decode_rgb', file, address, ...halves(size)));
  }

  // ---- The converter's commands ----

  // A NUL-terminated UTF-8 copy of `text` in the module for `use`.
  withText(text, use) {
    const bytes = new TextEncoder().encode(text);
    const terminated = new Uint8Array(bytes.length + 1);
    terminated.set(bytes);
    return this.withBytes(terminated, use);
  }

  // The handle an entry hands out through its out-argument slot.
  handleFrom(run) {
    const slot = this.scratch + SLOT_HANDLE;
    this.m.HEAPU32[slot >>> 2] = 0;
    run(slot);
    return this.u32(slot);
  }

  // Runs `make(dataAddress, sizeLow, sizeHigh, nameAddress)` on a file's bytes and name.
  withFile(bytes, name, make) {
    return this.withBytes(bytes, (data) => this.withText(name, (text) => make(data, ...halves(bytes.length), text)));
  }

  limits() {
    this.call('sti_capi_limits', this.scratch + SLOT_STRUCT);
    return this.readStruct(this.scratch + SLOT_STRUCT, LIMITS_FIELDS);
  }

  checkFileSize(name, size) {
    this.withText(name, (text) => this.call('sti_capi_check_file_size', text, ...halves(size)));
  }

  // sticonv info (json false) or info --json: {text, failure}.
  info(bytes, name, json) {
    const handle = this.handleFrom((slot) =>
      this.withFile(bytes, name, (...args) => this.call('sti_capi_info_make', ...args, json ? 1 : 0, slot)));
    try {
      this.call('sti_capi_info_text', handle, this.scratch + SLOT_POINTER, this.scratch + SLOT_SIZE);
      const text = this.text(this.u32(this.scratch + SLOT_POINTER), this.u64(this.scratch + SLOT_SIZE));
      this.call('sti_capi_info_failure', handle, this.scratch + SLOT_POINTER);
      return { text, failure: this.text(this.u32(this.scratch + SLOT_POINTER)) };
    } finally {
      this.m._sti_capi_info_free(handle);
    }
  }

  // A picture handle's contents ({format, width, height, pixels, palette,
  // notes}); the handle is released.
  takePicture(picture) {
    try {
      this.call('sti_capi_picture_info', picture, this.scratch + SLOT_STRUCT);
      const info = this.readStruct(this.scratch + SLOT_STRUCT, PICTURE_INFO_FIELDS);
      const pixels = this.pointedBytes('sti_capi_picture_pixels', picture);
      const palette = this.pointedBytes('sti_capi_picture_palette', picture);
      const notes = [];
      for (let i = 0; i < info.noteCount; i++) notes.push(this.pointedText('sti_capi_picture_note', picture, i));
      return { ...info, pixels, palette: palette.length ? palette : null, notes };
    } finally {
      this.m._sti_capi_picture_free(picture);
    }
  }

  // A copy of the (pointer, size) pair entry `name` gives for `args`.
  pointedBytes(name, ...args) {
    this.call(name, ...args, this.scratch + SLOT_POINTER, this.scratch + SLOT_SIZE);
    const address = this.u32(this.scratch + SLOT_POINTER);
    return this.heap.slice(address, address + this.u64(this.scratch + SLOT_SIZE));
  }

  pointedText(name, ...args) {
    this.call(name, ...args, this.scratch + SLOT_POINTER);
    return this.text(this.u32(this.scratch + SLOT_POINTER));
  }

  // sticonv export NAME DIR: a handle (free with freeExport) and its outputs.
  exportMake(bytes, name) {
    const handle = this.handleFrom((slot) =>
      this.withFile(bytes, name, (...args) => this.call('sti_capi_export_make', ...args, slot)));
    try {
      this.call('sti_capi_export_count', handle, this.scratch + SLOT_SIZE);
      const count = this.u32(this.scratch + SLOT_SIZE);
      const outputs = [];
      for (let i = 0; i < count; i++) {
        this.call('sti_capi_export_output', handle, i, this.scratch + SLOT_STRUCT, this.scratch + SLOT_POINTER);
        const info = this.readStruct(this.scratch + SLOT_STRUCT, OUTPUT_INFO_FIELDS);
        outputs.push({ ...info, fileName: this.text(this.u32(this.scratch + SLOT_POINTER)) });
      }
      return { handle, outputs };
    } catch (error) {
      this.m._sti_capi_export_free(handle);
      throw error;
    }
  }

  exportBytes(handle, index) {
    return this.pointedBytes('sti_capi_export_bytes', handle, index);
  }

  exportPicture(handle, index) {
    return this.takePicture(this.handleFrom((slot) => this.call('sti_capi_export_picture', handle, index, slot)));
  }

  freeExport(handle) {
    this.m._sti_capi_export_free(handle);
  }

  // A table of `paths` as NUL-terminated UTF-8 strings in the module, for
  // `use(tableAddress)`.
  withPathTable(paths, use) {
    const texts = paths.map((path) => new TextEncoder().encode(path + '\0'));
    const block = new Uint8Array(texts.reduce((sum, bytes) => sum + bytes.length, 0));
    const offsets = [];
    let at = 0;
    for (const bytes of texts) {
      offsets.push(at);
      block.set(bytes, at);
      at += bytes.length;
    }
    return this.withBytes(block, (strings) => {
      const table = new Uint32Array(offsets.map((offset) => strings + offset));
      return this.withBytes(new Uint8Array(table.buffer), use);
    });
  }

  // sticonv export --recursive ROOT OUTDIR over `paths`: its inputs in order.
  treePlan(root, outDir, paths) {
    return this.withPathTable(paths, (pointers) => {
      const tree = this.handleFrom((slot) => this.withText(root, (rootText) => this.withText(outDir, (outText) =>
        this.call('sti_capi_tree_make', rootText, outText, pointers, paths.length, slot))));
      try {
        return this.treeInputs(tree);
      } finally {
        this.m._sti_capi_tree_free(tree);
      }
    });
  }

  treeInputs(tree) {
    this.call('sti_capi_tree_count', tree, this.scratch + SLOT_SIZE);
    const count = this.u32(this.scratch + SLOT_SIZE);
    const base = this.scratch + SLOT_STRUCT;
    const inputs = [];
    for (let i = 0; i < count; i++) {
      this.call('sti_capi_tree_input', tree, i, base, base + 4, base + 8, base + 12, base + 16);
      const [path, name, folder, output, failure] = [0, 4, 8, 12, 16].map((offset) => this.u32(base + offset));
      inputs.push({
        path, name: this.text(name), folder: this.text(folder), output: this.text(output), failure: this.text(failure),
      });
    }
    return inputs;
  }

  // sticonv sheet NAME OUT.png [--columns N] (0: without).
  sheet(bytes, name, columns) {
    return this.takePicture(this.handleFrom((slot) =>
      this.withFile(bytes, name, (...args) => this.call('sti_capi_sheet_make', ...args, columns, slot))));
  }

  // sticonv gif NAME OUT.gif: a handle (free with freeGif), its info, frames and notes.
  gifMake(bytes, name, { delayMs, pagesGiven, firstPage, lastPage }) {
    const options = new Uint32Array([delayMs, pagesGiven ? 1 : 0, firstPage || 0, lastPage || 0]);
    const handle = this.withBytes(new Uint8Array(options.buffer), (optionsAddress) => this.handleFrom((slot) =>
      this.withFile(bytes, name, (...args) => this.call('sti_capi_gif_make', ...args, optionsAddress, slot))));
    try {
      this.call('sti_capi_gif_info', handle, this.scratch + SLOT_STRUCT);
      const info = this.readStruct(this.scratch + SLOT_STRUCT, GIF_INFO_FIELDS);
      const palette = this.pointedBytes('sti_capi_gif_palette', handle);
      const frames = [];
      for (let i = 0; i < info.frameCount; i++) {
        this.call('sti_capi_gif_frame', handle, i, this.scratch + SLOT_STRUCT);
        frames.push(this.readStruct(this.scratch + SLOT_STRUCT, FRAME_INFO_FIELDS));
      }
      const notes = [];
      for (let i = 0; i < info.noteCount; i++) notes.push(this.pointedText('sti_capi_gif_note', handle, i));
      return { handle, info, palette, frames, notes };
    } catch (error) {
      this.m._sti_capi_gif_free(handle);
      throw error;
    }
  }

  gifFramePicture(handle, index) {
    return this.takePicture(this.handleFrom((slot) => this.call('sti_capi_gif_frame_picture', handle, index, slot)));
  }

  freeGif(handle) {
    this.m._sti_capi_gif_free(handle);
  }
}
