// The page on show: drawn at its offsets on a canvas that holds every page
// of the play range (so that stepping and playing show the frames where
// the game draws them), at any zoom without blending, over a checkerboard
// where it is transparent.
import { byId } from './views.js';
import { hasSize, pageCount } from './state.js';
import { drawPixels } from './pixels.js';

const CACHE_PAGES = 1024; // decoded pages kept for playback, per file

export class PageView {
  constructor(app) {
    this.app = app;
    this.canvas = byId('view');
    this.cache = new Map(); // page index -> decoded pixels of the file on show
    this.cacheFile = null;
    this.shown = -1; // the request shown last, so that late answers are dropped
  }

  // The box around the range's pages (and the page on show) at their offsets.
  box(file, index) {
    const { state } = this.app;
    const pages = file.summary.pages;
    let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity;
    const take = (page) => {
      left = Math.min(left, page.x);
      top = Math.min(top, page.y);
      right = Math.max(right, page.x + page.width);
      bottom = Math.max(bottom, page.y + page.height);
    };
    for (let i = state.first; i <= Math.min(state.last, pages.length - 1); i++) if (hasSize(pages[i])) take(pages[i]);
    if (hasSize(pages[index])) take(pages[index]);
    if (left === Infinity) return { left: 0, top: 0, width: 1, height: 1 };
    return { left, top, width: right - left, height: bottom - top };
  }

  async pixelsOf(file, index) {
    if (this.cacheFile !== file) {
      this.cache.clear();
      this.cacheFile = file;
    }
    if (this.cache.has(index)) return this.cache.get(index);
    const { pixels } = await this.app.codec.request('decode', { file: file.fileId, page: index });
    if (this.cache.size >= CACHE_PAGES) this.cache.delete(this.cache.keys().next().value);
    this.cache.set(index, pixels);
    return pixels;
  }

  async show(file, index) {
    const ticket = ++this.shown;
    const page = file.summary.pages[index];
    const box = this.box(file, index);
    const caption = byId('page-caption');
    const count = pageCount(file);
    const offsets = file.summary.info.form === 1 ? `, offsets x ${page.x}, y ${page.y}` : '';
    let text = `Page ${index} of ${count} (0 to ${count - 1}): ${page.width} x ${page.height}${offsets}`;
    let pixels = null;
    if (hasSize(page)) {
      try {
        pixels = await this.pixelsOf(file, index);
      } catch (error) {
        text += `. ${error.message}`;
      }
    } else {
      text += ' (empty)';
    }
    if (ticket !== this.shown) return;
    const canvas = this.canvas;
    canvas.width = box.width;
    canvas.height = box.height;
    const context = canvas.getContext('2d');
    context.clearRect(0, 0, box.width, box.height);
    if (pixels) {
      const scratch = document.createElement('canvas');
      drawPixels(scratch, page.width, page.height, pixels, file.summary.palette, file.summary.rgb);
      context.drawImage(scratch, page.x - box.left, page.y - box.top);
    }
    this.zoom();
    caption.textContent = text;
    byId('stage').setAttribute('aria-label', text);
  }

  zoom() {
    const zoom = this.app.state.zoom;
    this.canvas.style.width = `${this.canvas.width * zoom}px`;
    this.canvas.style.height = `${this.canvas.height * zoom}px`;
  }
}
