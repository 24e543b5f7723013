// What the user gives the page: files from the file input, a folder from
// the folder input, or files and folders dropped on the page, as
// {file, path} (the path relative to the folder given, '/' between parts)
// and the folder's name, or null for loose files.

export function fromFileInput(input) {
  return { root: null, entries: [...input.files].map((file) => ({ file, path: file.name })) };
}

// A folder input gives every file below the folder, each named
// "FOLDER/SUB/NAME" by webkitRelativePath.
export function fromFolderInput(input) {
  const files = [...input.files];
  const first = files.length ? files[0].webkitRelativePath || files[0].name : '';
  const root = first.includes('/') ? first.slice(0, first.indexOf('/')) : null;
  return {
    root,
    entries: files.map((file) => {
      const path = file.webkitRelativePath || file.name;
      return { file, path: root !== null && path.startsWith(root + '/') ? path.slice(root.length + 1) : path };
    }),
  };
}

// One folder dropped alone is a tree under its name; anything else dropped
// (files, several folders) lies under no folder.
export async function fromDrop(dataTransfer) {
  const items = [...dataTransfer.items].filter((item) => item.kind === 'file');
  const handles = items.map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
  if (handles.length === 0 || handles.some((entry) => !entry))
    return { root: null, entries: [...dataTransfer.files].map((file) => ({ file, path: file.name })) };
  const single = handles.length === 1 && handles[0].isDirectory ? handles[0] : null;
  const entries = [];
  for (const handle of handles) await walk(handle, single ? '' : handle.name, entries, handle === single);
  return { root: single ? single.name : null, entries };
}

async function walk(entry, path, out, isRoot) {
  if (entry.isFile) {
    out.push({ file: await new Promise((resolve, reject) => entry.file(resolve, reject)), path });
    return;
  }
  const reader = entry.createReader();
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) break;
    for (const child of batch) await walk(child, isRoot ? child.name : `${path}/${child.name}`, out, false);
  }
}
