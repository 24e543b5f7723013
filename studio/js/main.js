// The page: one state object, the codec thread for opening and drawing,
// and the controls that act on them.
import { CodecThread, codecScriptUrl } from './codec_client.js';
import { createState, pageCount } from './state.js';
import { FileList, Opening } from './opening.js';
import { PageView } from './page_view.js';
import { Thumbnails } from './thumbnails.js';
import { Player } from './player.js';
import { Exports } from './exports.js';
import { JobRunner } from './job_runner.js';
import { Rebuilding, holdsExport } from './rebuilding.js';
import { fromDrop, fromFileInput, fromFolderInput } from './file_gathering.js';
import { byId, setNotice } from './views.js';
import { describeLimits } from './limits_text.js';

class App {
  constructor() {
    this.state = createState();
    this.scriptUrl = codecScriptUrl();
    this.codec = new CodecThread(this.scriptUrl);
    this.fileList = new FileList(this);
    this.opening = new Opening(this);
    this.pageView = new PageView(this);
    this.thumbnails = new Thumbnails(this);
    this.player = new Player(this);
    this.jobs = new JobRunner(this);
    this.exports = new Exports(this);
    this.rebuilding = new Rebuilding(this);
  }

  // Shows `file`, at page `page` (within its pages).
  show(file, page = 0) {
    const { state } = this;
    this.player.stop();
    state.current = file;
    state.page = Math.min(Math.max(page, 0), Math.max(pageCount(file) - 1, 0));
    state.first = 0;
    state.last = Math.max(pageCount(file) - 1, 0);
    this.fileList.mark(file);
    byId('file-view').hidden = false;
    byId('file-title').textContent = file.name;
    const facts = file.facts || { text: '', json: '', failure: '', refusal: '' };
    const problems = [facts.refusal, facts.failure, facts.refusal ? '' : file.openError].filter(Boolean);
    byId('file-error').textContent = [...new Set(problems)].join('\n');
    byId('facts').textContent = facts.text;
    byId('facts-json').textContent = facts.json;
    byId('facts-box').hidden = !facts.text;
    const viewable = Boolean(file.summary);
    byId('viewer').hidden = !viewable;
    this.setRangeInputs();
    this.thumbnails.fill(file);
    this.setOffsetInputs();
    if (viewable) this.pageView.show(file, state.page);
  }

  // The offset fields show the page on show's offsets.
  setOffsetInputs() {
    const { current, page } = this.state;
    const shown = current && current.summary ? current.summary.pages[page] : null;
    byId('offset-x').value = String(shown ? shown.x : 0);
    byId('offset-y').value = String(shown ? shown.y : 0);
  }

  setRangeInputs() {
    const last = Math.max(pageCount(this.state.current) - 1, 0);
    for (const id of ['range-first', 'range-last']) byId(id).max = String(last);
    byId('range-first').value = String(this.state.first);
    byId('range-last').value = String(this.state.last);
  }

  async showPage(index, focus) {
    const { state } = this;
    if (!state.current || !state.current.summary) return;
    state.page = index;
    this.thumbnails.mark(index, focus);
    this.setOffsetInputs();
    await this.pageView.show(state.current, index);
  }
}

function numberFrom(input, fallback) {
  const value = Number(input.value);
  return input.value !== '' && Number.isFinite(value) ? value : fallback;
}

function wireControls(app) {
  const { state } = app;
  byId('open-files').addEventListener('change', (event) => app.opening.open(fromFileInput(event.target)));
  byId('open-folder').addEventListener('change', (event) => app.opening.open(fromFolderInput(event.target)));
  byId('play').addEventListener('click', () => app.player.toggle());
  byId('previous').addEventListener('click', () => app.player.step(-1, false));
  byId('next').addEventListener('click', () => app.player.step(1, false));
  byId('zoom').addEventListener('input', (event) => {
    const zoom = numberFrom(event.target, state.zoom);
    if (zoom > 0) state.zoom = Math.min(zoom, 64);
    app.pageView.zoom();
  });
  byId('delay').addEventListener('input', (event) => {
    state.delayMs = Math.max(Math.round(numberFrom(event.target, state.delayMs)), 0);
  });
  byId('columns').addEventListener('input', (event) => {
    state.columns = Math.max(Math.round(numberFrom(event.target, 0)), 0);
  });
  const range = () => {
    const last = Math.max(pageCount(state.current) - 1, 0);
    state.first = Math.min(Math.max(Math.round(numberFrom(byId('range-first'), 0)), 0), last);
    state.last = Math.max(Math.round(numberFrom(byId('range-last'), last)), state.first);
    if (state.current && state.current.summary) app.pageView.show(state.current, state.page);
  };
  byId('range-first').addEventListener('change', range);
  byId('range-last').addEventListener('change', range);
  byId('export-png').addEventListener('click', () => app.exports.pagePng());
  byId('export-sheet').addEventListener('click', () => app.exports.sheet());
  byId('export-gif').addEventListener('click', () => app.exports.gif());
  byId('export-zip').addEventListener('click', () => app.exports.zip());
  wireBuilding(app);
}

// An offset field's value, -32768 to 32767, or null (a notice says why).
function offsetFrom(input) {
  const value = Number(input.value);
  if (input.value !== '' && Number.isInteger(value) && value >= -32768 && value <= 32767) return value;
  setNotice(`${input.labels[0].textContent.trim()} must be a whole number from -32768 to 32767.`);
  return null;
}

function wireBuilding(app) {
  const { rebuilding, state } = app;
  const offsets = () => [offsetFrom(byId('offset-x')), offsetFrom(byId('offset-y'))];
  byId('open-export').addEventListener('change', (event) => {
    const [file] = event.target.files;
    event.target.value = '';
    if (file) rebuilding.openZip(file);
  });
  byId('open-export-folder').addEventListener('change', (event) => rebuilding.openFolder(fromFolderInput(event.target)));
  byId('from-picture').addEventListener('change', (event) => rebuilding.fromPicture(event.target));
  byId('nearest').addEventListener('change', (event) => { state.nearest = event.target.checked; });
  byId('replace-page').addEventListener('change', (event) => rebuilding.replacePage(event.target));
  byId('add-page').addEventListener('change', (event) => {
    const [x, y] = offsets();
    if (x === null || y === null) event.target.value = '';
    else rebuilding.addPage(event.target, x, y);
  });
  byId('remove-page').addEventListener('click', () => rebuilding.removePage());
  byId('move-earlier').addEventListener('click', () => rebuilding.movePage(-1));
  byId('move-later').addEventListener('click', () => rebuilding.movePage(1));
  byId('set-offsets').addEventListener('click', () => {
    const [x, y] = offsets();
    if (x !== null && y !== null) rebuilding.setOffsets(x, y);
  });
  byId('save-sti').addEventListener('click', () => rebuilding.save());
  byId('save-all').addEventListener('click', () => rebuilding.saveAll());
}

// Arrows step and space plays wherever the focus is not in a field or on
// a control of its own (a button keeps space for itself, except the
// thumbnails, which stand for pages).
function wireKeyboard(app) {
  document.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey || !app.state.current) return;
    const target = event.target;
    if (target.closest('input, select, textarea, summary, pre')) return;
    const onPage = target === document.body || target.id === 'stage' || target.closest('#thumbnails');
    if (event.key === 'ArrowRight' || event.key === 'ArrowDown') app.player.step(1, Boolean(target.closest('#thumbnails')));
    else if (event.key === 'ArrowLeft' || event.key === 'ArrowUp') app.player.step(-1, Boolean(target.closest('#thumbnails')));
    else if (event.key === ' ' && onPage) app.player.toggle();
    else return;
    event.preventDefault();
  });
}

function wireDrop(app) {
  const body = document.body;
  body.addEventListener('dragover', (event) => {
    event.preventDefault();
    body.classList.add('dropping');
  });
  body.addEventListener('dragleave', () => body.classList.remove('dropping'));
  body.addEventListener('drop', async (event) => {
    event.preventDefault();
    body.classList.remove('dropping');
    const gathered = await fromDrop(event.dataTransfer);
    if (holdsExport(gathered)) app.rebuilding.openExport(gathered);
    else app.opening.open(gathered);
  });
}

async function start() {
  const app = new App();
  wireControls(app);
  wireKeyboard(app);
  wireDrop(app);
  try {
    app.state.limits = await app.codec.request('limits');
    byId('limits').textContent = describeLimits(app.state.limits);
    document.body.dataset.ready = 'true';
  } catch (error) {
    setNotice(`The codec could not start: ${error.message}`);
  }
}

start();
