// The jobs that build STI files in a codec thread of their own, as sticonv
// import builds them: an export's folders (a zip or a folder, one file's
// export or a tree of them) imported, one file's folder imported again
// with the user's edits, and a new file made from a picture as stihost
// save makes it. Every rule is the core's (capi_import.js); the jobs read
// the zips and PNGs the core asks for.
import { Folder, ImportTree, stiFromPicture } from './capi_import.js';
import { readNewPicturePng, readPagePng, runImport } from './import_run.js';
import { readZip } from './zip_read.js';

// The folder an edited file starts from: its export ("file"), or the
// folder it was imported from ("export").
function folderOf(capi, source) {
  return source.kind === 'file'
    ? Folder.fromFile(capi, source.bytes, source.name, source.dir)
    : Folder.open(capi, source.manifest, source.dir);
}

// The user's edits, in order, as a user makes them to the folder.
async function applyEdits(capi, folder, edits, limits) {
  for (const edit of edits) {
    if (edit.op === 'replace') folder.replacePage(edit.page, await readPagePng(edit.png.name, edit.png.bytes, limits));
    else if (edit.op === 'add') folder.addPage(edit.position, edit.x, edit.y, await readPagePng(edit.png.name, edit.png.bytes, limits));
    else if (edit.op === 'remove') folder.removePage(edit.page);
    else if (edit.op === 'move') folder.movePage(edit.from, edit.to);
    else if (edit.op === 'offsets') folder.setOffsets(edit.page, edit.x, edit.y);
    else throw new Error(`No such edit: ${edit.op}.`);
  }
}

// The files directly in `folder` ('' for the tree's root) of a tree's
// `files` ([{path, bytes}]), by their names in it.
function filesIn(files, folder) {
  const prefix = folder === '' ? '' : `${folder}/`;
  const found = [];
  for (const { path, bytes } of files) {
    if (!path.startsWith(prefix)) continue;
    const name = path.slice(prefix.length);
    if (!name.includes('/')) found.push([name, bytes]);
  }
  return found;
}

async function importFolder(capi, source, output, nearest, limits, progress) {
  const folder = folderOf(capi, source);
  try {
    return await runImport(capi, folder, { output, nearest, files: new Map(source.files || []), limits }, progress);
  } finally {
    folder.free();
  }
}

export const rebuildJobs = {
  // One file's folder, the edits made to it, imported: {bytes, notes}.
  async rebuild(capi, { source, edits, output, nearest }, progress) {
    const limits = capi.limits();
    const folder = folderOf(capi, source);
    try {
      progress(0, 1, 'Making the edits');
      await applyEdits(capi, folder, edits, limits);
      const files = new Map(source.files || []);
      return await runImport(capi, folder, { output, nearest, files, limits }, (done, total) =>
        progress(done, total, `Page ${done} of ${total}`));
    } finally {
      folder.free();
    }
  },

  // "sticonv import --recursive ROOT" over an export's files (a zip's, or
  // a folder's [{path, bytes}]): each exported folder's place, output,
  // source and built file or failure, in sticonv's order.
  async openExport(capi, { zip, root, entries, nearest }, progress) {
    const limits = capi.limits();
    const files = zip
      ? await readZip(new Uint8Array(zip.bytes), zip.name, (done, total) => progress(done, total, `Reading ${zip.name}: file ${done} of ${total}`))
      : entries;
    const tree = new ImportTree(capi, root, '', files.map((file) => file.path));
    try {
      const folders = tree.folders();
      folders.forEach((folder, i) => tree.giveManifest(i, files[folder.manifestPath].bytes));
      tree.check();
      const built = [];
      for (let i = 0; i < folders.length; i++) {
        const { place, output, failure } = tree.output(i);
        const { dir, folder, manifestPath } = folders[i];
        const source = { kind: 'export', manifest: files[manifestPath].bytes, dir, files: filesIn(files, folder) };
        progress(i, folders.length, `${dir} (${i + 1} of ${folders.length})`);
        const file = { place, output, source, bytes: null, notes: [], failure };
        if (!failure) {
          try {
            Object.assign(file, await importFolder(capi, source, output, nearest, limits, () => {}));
          } catch (error) {
            file.failure = error.message;
          }
        }
        built.push(file);
      }
      // sticonv import DIR OUT when the root is the one exported folder, else import --recursive.
      return { built, tree: !(folders.length === 1 && folders[0].folder === '') };
    } finally {
      tree.free();
    }
  },

  // A new file from a PNG (`bytes`) or a picture the browser decoded
  // (`picture`: {width, height, rgba}).
  async fromPicture(capi, { name, bytes, picture }, progress) {
    progress(0, 1, `Making ${name} into an STI file`);
    const { width, height, rgba } = picture || (await readNewPicturePng(name, new Uint8Array(bytes)));
    return { bytes: stiFromPicture(capi, rgba, width, height), notes: [] };
  },
};
