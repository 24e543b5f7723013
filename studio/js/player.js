// Playing the pages of the range that have a size, in table order, one
// every `delayMs`, round and round until stopped; stepping one page at a
// time. Nothing plays until the user asks.
import { byId } from './views.js';
import { hasSize, pageCount } from './state.js';

export class Player {
  constructor(app) {
    this.app = app;
    this.button = byId('play');
  }

  get playing() {
    return this.app.state.playing !== null;
  }

  toggle() {
    if (this.playing) this.stop();
    else this.start();
  }

  start() {
    const { state } = this.app;
    if (!state.current || !state.current.summary || this.framesOf(state.current).length === 0) return;
    this.button.setAttribute('aria-pressed', 'true');
    state.playing = setTimeout(() => this.tick(), 0);
  }

  stop() {
    const { state } = this.app;
    if (state.playing !== null) clearTimeout(state.playing);
    state.playing = null;
    this.button.setAttribute('aria-pressed', 'false');
  }

  framesOf(file) {
    const { state } = this.app;
    const pages = file.summary.pages;
    const frames = [];
    for (let i = state.first; i <= Math.min(state.last, pages.length - 1); i++) if (hasSize(pages[i])) frames.push(i);
    return frames;
  }

  async tick() {
    const { state } = this.app;
    const frames = this.framesOf(state.current);
    if (frames.length === 0) return this.stop();
    const next = frames.find((index) => index > state.page);
    await this.app.showPage(next === undefined ? frames[0] : next, false);
    if (state.playing !== null) state.playing = setTimeout(() => this.tick(), state.delayMs);
  }

  // One page forward (+1) or back (-1), over every page of the file.
  step(direction, focus) {
    const { state } = this.app;
    const count = pageCount(state.current);
    if (count === 0) return;
    this.stop();
    this.app.showPage((state.page + direction + count) % count, focus);
  }
}
