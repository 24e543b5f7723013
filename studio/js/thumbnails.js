// The pages of the file on show as thumbnails, with their sizes and
// offsets. A file may have thousands of pages: the buttons are made in
// batches between frames, and a thumbnail's canvas only while it is in
// view (a canvas costs memory of its own), so the page never freezes.
import { byId, element } from './views.js';
import { hasSize } from './state.js';
import { drawPixels } from './pixels.js';

const BATCH = 300;
const BOX_WIDTH = 88;
const BOX_HEIGHT = 80;

export class Thumbnails {
  constructor(app) {
    this.app = app;
    this.list = byId('thumbnails');
    this.buttons = [];
    this.file = null;
    this.observer = new IntersectionObserver((entries) => this.seen(entries), {
      root: this.list,
      rootMargin: '200px 0px',
    });
  }

  async fill(file) {
    this.observer.disconnect();
    this.list.replaceChildren();
    this.buttons = [];
    this.marked = -1;
    this.file = file;
    const pages = file.summary ? file.summary.pages : [];
    for (let start = 0; start < pages.length; start += BATCH) {
      if (this.file !== file) return;
      const items = [];
      for (let i = start; i < Math.min(start + BATCH, pages.length); i++) items.push(this.item(file, i, pages[i]));
      this.list.append(...items);
      if (start + BATCH < pages.length) await new Promise((resolve) => requestAnimationFrame(resolve));
    }
    this.list.dataset.ready = String(pages.length);
    this.mark(this.app.state.page, false);
  }

  item(file, index, page) {
    const box = element('span', { className: 'thumb-box checkerboard' });
    const offsets = file.summary.info.form === 1 ? ` (${page.x}, ${page.y})` : '';
    const label = `${index}: ${page.width} x ${page.height}${offsets}`;
    const button = element('button', { type: 'button', tabIndex: index === this.app.state.page ? 0 : -1 }, [
      box,
      element('span', { className: 'thumb-text', textContent: label }),
    ]);
    button.dataset.page = String(index);
    button.setAttribute('aria-label', `Page ${label}${hasSize(page) ? '' : ', empty'}`);
    button.addEventListener('click', () => this.app.showPage(index, false));
    this.buttons[index] = button;
    if (hasSize(page)) this.observer.observe(button);
    return element('li', {}, [button]);
  }

  seen(entries) {
    for (const entry of entries) {
      const button = entry.target;
      const box = button.firstChild;
      if (!entry.isIntersecting) {
        box.replaceChildren();
        continue;
      }
      if (box.firstChild) continue;
      this.draw(this.file, Number(button.dataset.page), box);
    }
  }

  async draw(file, index, box) {
    const page = file.summary.pages[index];
    let pixels;
    try {
      pixels = await this.app.pageView.pixelsOf(file, index);
    } catch (error) {
      box.textContent = '!';
      box.title = error.message;
      return;
    }
    if (this.file !== file || box.firstChild) return;
    const canvas = element('canvas');
    drawPixels(canvas, page.width, page.height, pixels, file.summary.palette, file.summary.rgb);
    const fit = Math.min(BOX_WIDTH / page.width, BOX_HEIGHT / page.height);
    const scale = fit >= 1 ? Math.floor(fit) : fit;
    canvas.style.width = `${page.width * scale}px`;
    canvas.style.height = `${page.height * scale}px`;
    box.append(canvas);
  }

  // One thumbnail is in the tab order at a time: the page on show's.
  mark(index, focus) {
    const previous = this.buttons[this.marked];
    if (previous) {
      previous.tabIndex = -1;
      previous.removeAttribute('aria-current');
    }
    this.marked = index;
    const button = this.buttons[index];
    if (!button) return;
    button.tabIndex = 0;
    button.setAttribute('aria-current', 'true');
    if (focus) button.focus();
  }
}
