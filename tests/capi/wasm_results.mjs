// The C interface's WebAssembly build (the browser page's) run under node,
// as the page's codec thread runs it: new files from pictures and the
// import of the folders files export to, written for wasm_same_results.py
// to compare with the native library's.
// Usage: node wasm_results.mjs MODULE WORK
//   WORK/pictures.json: [{"name", "width", "height"}], each WORK/NAME.rgba
//   WORK/files.json: ["NAME", ...], each WORK/NAME an STI file
// Writes WORK/NAME.wasm.sti for each picture (or .wasm.txt with the
// failure's message) and WORK/NAME.wasm.import for each file.
import fs from 'fs';
import path from 'path';
import vm from 'vm';

const [modulePath, work] = process.argv.slice(2);

// The build is made for the page's worker: it looks for one.
globalThis.importScripts = () => {};
globalThis.self = globalThis;
globalThis.location = { href: 'file:///capi/' };
vm.runInThisContext(fs.readFileSync(modulePath, 'utf8') + '\n;globalThis.createStiCapi = createStiCapi;');
const m = await globalThis.createStiCapi();

const STEP_DONE = 4;
const decoder = new TextDecoder();
const scratch = m._malloc(64);

function put(bytes) {
  const at = m._malloc(Math.max(bytes.length, 1));
  m.HEAPU8.set(bytes, at);
  return at;
}

function putText(text) {
  return put(new TextEncoder().encode(text + '\0'));
}

function u32(at) {
  return m.HEAPU32[at >>> 2];
}

function text(at) {
  let end = at;
  while (m.HEAPU8[end] !== 0) end += 1;
  return decoder.decode(m.HEAPU8.subarray(at, end));
}

// The call's answer, or its error's message thrown.
function check(answer) {
  if (answer === 1) return;
  const error = u32(scratch);
  const message = text(m._sti_capi_error_message(error));
  m._sti_capi_error_free(error);
  throw new Error(message);
}

function newFile(rgba, width, height) {
  const pixels = put(rgba);
  try {
    check(m._sti_capi_sti_from_picture(pixels, rgba.length, 0, width, height, 0, scratch + 8, scratch));
    const block = u32(scratch + 8);
    const bytes = m.HEAPU8.slice(m._sti_capi_bytes_data(block), m._sti_capi_bytes_data(block) +
                                 m._sti_capi_bytes_size(block));
    m._sti_capi_bytes_free(block);
    return bytes;
  } finally {
    m._free(pixels);
  }
}

// The folder export makes of the file, imported unedited.
function importExport(data, name) {
  const file = put(data);
  const nameAt = putText(name);
  const dirAt = putText('EXPORT');
  let folder = 0;
  let importer = 0;
  try {
    check(m._sti_capi_folder_from_file(file, data.length, 0, nameAt, dirAt, scratch + 8, scratch));
    folder = u32(scratch + 8);
    check(m._sti_capi_import_begin(folder, nameAt, 0, scratch + 8, scratch));
    importer = u32(scratch + 8);
    for (;;) {
      check(m._sti_capi_import_next(importer, scratch + 16, scratch + 8, scratch));
      const kind = u32(scratch + 16);
      if (kind === STEP_DONE) break;
      if (kind !== 1) throw new Error(`the import asked for ${text(u32(scratch + 8))}`);
    }
    check(m._sti_capi_import_file(importer, scratch + 8, scratch + 48, scratch));
    const at = u32(scratch + 8);
    return m.HEAPU8.slice(at, at + u32(scratch + 48));
  } finally {
    if (importer) m._sti_capi_import_free(importer);
    if (folder) m._sti_capi_folder_free(folder);
    m._free(file);
    m._free(nameAt);
    m._free(dirAt);
  }
}

function attempt(work, out) {
  try {
    fs.writeFileSync(out + '.sti', work());
  } catch (e) {
    fs.writeFileSync(out + '.txt', e.message);
  }
}

for (const picture of JSON.parse(fs.readFileSync(path.join(work, 'pictures.json'), 'utf8'))) {
  const rgba = fs.readFileSync(path.join(work, picture.name + '.rgba'));
  attempt(() => newFile(rgba, picture.width, picture.height), path.join(work, picture.name + '.wasm'));
}
for (const name of JSON.parse(fs.readFileSync(path.join(work, 'files.json'), 'utf8'))) {
  const data = fs.readFileSync(path.join(work, name));
  attempt(() => importExport(data, name), path.join(work, name + '.wasm.import'));
}
