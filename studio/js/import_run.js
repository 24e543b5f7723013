// Running sticonv import on a folder the core holds: each step the core
// takes, and each file it asks for given from the folder's files as the
// page read them, decoded by the page's PNG reader. A file the folder
// lacks, or a PNG the reader refuses, is handed back to the core with the
// reader's reason, so the failure is sticonv's own message.
import { IMPORT_BUILT, IMPORT_DONE, IMPORT_NEEDS_BYTES, Import } from './capi_import.js';
import { AS_NEW_PICTURE, AS_PAGE, PngError, indexedToRgba, readPng } from './png_read.js';
import { checkNewPictureSize } from './limits_text.js';

const NO_SUCH_FILE = 'cannot open: No such file or directory';

// sticonv's PNG reader's size check for a page, from the core's limits.
export function pageSizeCheck(limits) {
  return (width, height) => {
    const size = `PNG of ${width} x ${height} pixels`;
    if (width > limits.pageSide || height > limits.pageSide)
      return `${size} is larger than a page can be (${limits.pageSide} x ${limits.pageSide})`;
    // Both at most 65535 here: the product is exact.
    if (width * height > limits.pagePixels)
      return `${size} is more than sticonv converts in one page (${limits.pagePixels} pixels)`;
    return '';
  };
}

// A PNG the user gave for a page, decoded as import reads it; a refusal
// names the file.
export async function readPagePng(name, bytes, limits) {
  try {
    return await readPng(bytes, pageSizeCheck(limits), AS_PAGE);
  } catch (error) {
    if (error instanceof PngError) throw new Error(`${name}: ${error.message}`);
    throw error;
  }
}

// A new picture's red, green, blue and alpha, from a PNG read as the host
// program reads one, in its words.
export async function readNewPicturePng(name, bytes) {
  const checkSize = (width, height) => checkNewPictureSize(`the PNG ${name}`, width, height);
  try {
    const picture = await readPng(bytes, checkSize, AS_NEW_PICTURE);
    const rgba = picture.indexed ? indexedToRgba(picture) : picture.samples;
    return { width: picture.width, height: picture.height, rgba };
  } catch (error) {
    if (!(error instanceof PngError)) throw error;
    throw new Error(error.sizeRefused ? error.message : `cannot read PNG ${name}: ${error.message}`);
  }
}

// "sticonv import DIR OUTPUT [--nearest]" on `folder` (capi_import.js),
// the files it asks for from `files` (a Map of name to bytes). Gives
// {bytes, notes}; throws sticonv's failure. `progress(done, total)` sees
// each page built.
export async function runImport(capi, folder, { output, nearest, files, limits }, progress) {
  const run = new Import(capi, folder, output, nearest);
  try {
    for (;;) {
      const step = run.next();
      if (step.kind === IMPORT_DONE) return { bytes: run.file(), notes: run.notes(step.noteCount) };
      if (step.kind === IMPORT_BUILT) {
        progress(step.pagesDone, step.pageCount);
        continue;
      }
      const bytes = files.get(step.fileName);
      if (!bytes) run.refuseFile(NO_SUCH_FILE);
      if (step.kind === IMPORT_NEEDS_BYTES) {
        run.giveBytes(bytes);
        continue;
      }
      let picture;
      try {
        picture = await readPng(bytes, pageSizeCheck(limits), AS_PAGE);
      } catch (error) {
        if (error instanceof PngError) run.refuseFile(error.message);
        throw error;
      }
      run.givePicture(picture);
    }
  } finally {
    run.free();
  }
}
