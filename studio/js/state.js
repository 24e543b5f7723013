// The one object that holds the page's state. Each field says who fills it.

export function createState() {
  return {
    // Filled by opening (opening.js): every file opened or built, in order,
    // as {key, name, path, bytes, fileId, facts, summary, openError, source,
    // edits, output, place, notes}; rebuilding (rebuilding.js) changes a
    // file's edits and contents.
    files: [],
    // Set by opening: the folder the files came from (its name), or null
    // for files chosen or dropped one by one.
    root: null,
    // Set by the file list: the file on show, and its page on show.
    current: null,
    page: 0,
    // Set by the view controls.
    zoom: 4,
    delayMs: 100,
    first: 0,
    last: 0,
    columns: 0,
    // Set by the player: the timer of a running playback, else null.
    playing: null,
    // Set by the job runner: the codec thread of the long work running, else null.
    job: null,
    // Set by its checkbox: sticonv import's --nearest for every build.
    nearest: false,
    // Filled at start from the core: the limits sticonv applies.
    limits: null,
  };
}

export function pageCount(file) {
  return file && file.summary ? file.summary.pages.length : 0;
}

export function hasSize(page) {
  return page.width > 0 && page.height > 0;
}
