// Long work in a codec thread of its own: the files sticonv's export,
// sheet and gif commands would write, made from the core's results through
// the C interface and encoded here (PNG, GIF, zip), and the files its
// import builds (rebuild_jobs.js). A job reports progress as it goes;
// cancelling it ends its thread.
import { OUTPUT_BYTES, PICTURE_INDEXED } from './capi.js';
import { encodeIndexedPng, encodeRgbPng } from './png_write.js';
import { GifWriter } from './gif_write.js';
import { ZipWriter } from './zip_write.js';
import { rebuildJobs } from './rebuild_jobs.js';

export function encodePicture(picture) {
  return picture.format === PICTURE_INDEXED
    ? encodeIndexedPng(picture.width, picture.height, picture.pixels, picture.palette)
    : encodeRgbPng(picture.width, picture.height, picture.pixels);
}

// Every file "sticonv export NAME DIR" writes, in its order, as
// {fileName, bytes}; `onFile` sees each as it is made.
async function exportFiles(capi, bytes, name, onFile) {
  const { handle, outputs } = capi.exportMake(bytes, name);
  try {
    const made = [];
    for (let i = 0; i < outputs.length; i++) {
      const output = outputs[i];
      let fileBytes;
      if (output.kind === OUTPUT_BYTES) fileBytes = capi.exportBytes(handle, i);
      else if (output.sameAs >= 0) fileBytes = made[output.sameAs].bytes;
      else fileBytes = await encodePicture(capi.exportPicture(handle, i));
      made.push({ fileName: output.fileName, bytes: fileBytes });
      onFile(i, outputs.length);
    }
    return made;
  } finally {
    capi.freeExport(handle);
  }
}

const jobs = {
  // One page as export writes it: page-NNNNN.png.
  async png(capi, { bytes, name, page }, progress) {
    const { handle, outputs } = capi.exportMake(bytes, name);
    try {
      const index = outputs.findIndex((output) => output.kind !== OUTPUT_BYTES && output.page === page);
      if (index < 0) throw new Error(`Page ${page} is empty: export writes no PNG for it.`);
      progress(0, 1, 'Encoding the page');
      const png = await encodePicture(capi.exportPicture(handle, index));
      return { fileName: outputs[index].fileName, bytes: png, notes: [] };
    } finally {
      capi.freeExport(handle);
    }
  },

  async sheet(capi, { bytes, name, columns }, progress) {
    progress(0, 1, 'Laying out the sheet');
    const picture = capi.sheet(bytes, name, columns);
    progress(0, 1, 'Encoding the sheet');
    return { bytes: await encodePicture(picture), notes: picture.notes };
  },

  async gif(capi, { bytes, name, options }, progress) {
    const gif = capi.gifMake(bytes, name, options);
    try {
      const { info, frames } = gif;
      const writer = new GifWriter(info.width, info.height, gif.palette);
      for (let i = 0; i < frames.length; i++) {
        const frame = frames[i];
        const picture = capi.gifFramePicture(gif.handle, i);
        writer.addFrame(frame.x, frame.y, frame.width, frame.height, picture.pixels, frame.delay);
        progress(i + 1, frames.length, `Frame ${i + 1} of ${frames.length}`);
      }
      return { bytes: writer.finish(), notes: gif.notes };
    } finally {
      capi.freeGif(gif.handle);
    }
  },

  // One file in export's layout at the zip's top, or a tree (or several
  // files) in export --recursive's: each file's export in its folder.
  async zip(capi, { files, single, root }, progress) {
    const zip = new ZipWriter();
    const failures = [];
    let exported = 0;
    if (single) {
      const { name, bytes } = files[0];
      const made = await exportFiles(capi, new Uint8Array(bytes), name, (done, total) =>
        progress(done + 1, total, `File ${done + 1} of ${total}`));
      for (const file of made) await zip.add(file.fileName, file.bytes);
      exported = 1;
    } else {
      const inputs = capi.treePlan(root, '', files.map((file) => file.path));
      for (let k = 0; k < inputs.length; k++) {
        const input = inputs[k];
        progress(k, inputs.length, `${input.name} (${k + 1} of ${inputs.length})`);
        if (input.failure) {
          failures.push(input.failure);
          continue;
        }
        let made;
        try {
          made = await exportFiles(capi, new Uint8Array(files[input.path].bytes), input.name, () => {});
        } catch (error) {
          failures.push(error.message);
          continue;
        }
        for (const file of made) await zip.add(`${input.folder}/${file.fileName}`, file.bytes);
        exported++;
      }
    }
    progress(1, 1, 'Writing the zip');
    if (exported === 0) throw new Error(failures.join('\n') || 'No file was exported.');
    return { bytes: zip.finish(), notes: [], failures, exported };
  },

  // A zip of the files the page built, each at its place ("Interface/RADIO.STI").
  async zipBuilt(capi, { files }, progress) {
    const zip = new ZipWriter();
    for (let i = 0; i < files.length; i++) {
      progress(i, files.length, `${files[i].place} (${i + 1} of ${files.length})`);
      await zip.add(files[i].place, new Uint8Array(files[i].bytes));
    }
    return { bytes: zip.finish(), notes: [] };
  },
};

export function runJob(capi, { kind, ...args }, progress) {
  const job = jobs[kind] || rebuildJobs[kind];
  if (!job) throw new Error(`No such job: ${kind}.`);
  return job(capi, args, progress);
}
