// One file opened in the codec, as the page shows it: its facts, and its
// pages, each of which decodes to indices (or, for a 16-bit picture, RGB).
// A file without a page table (an uncompressed or 16-bit picture) shows its
// one picture as page 0, the page export writes as page-00000.png.

const FORM_ETRLE = 1;
const FORM_RGB16 = 3;

export class OpenedFile {
  constructor(capi, bytes) {
    this.capi = capi;
    this.handle = capi.openFile(bytes);
    try {
      const { info, pages, palette } = capi.describeFile(this.handle);
      this.info = info;
      this.palette = palette;
      this.pages = info.form === FORM_ETRLE ? pages : [pictureAsPage(info)];
    } catch (error) {
      this.close();
      throw error;
    }
  }

  get isRgb() {
    return this.info.form === FORM_RGB16;
  }

  // What the page's thread needs to draw it.
  summary() {
    return { info: this.info, pages: this.pages, palette: this.palette, rgb: this.isRgb };
  }

  // Indices (or RGB, 3 bytes a pixel) of page `index`, rows top to bottom.
  decode(index) {
    const page = this.pages[index];
    if (!page) throw new Error(`Page ${index} does not exist: the STI file has ${this.pages.length} pages.`);
    const { capi, handle } = this;
    if (this.info.form === FORM_ETRLE) return capi.decodePage(handle, index, page.width, page.height);
    if (this.isRgb) return capi.decodeRgb(handle, page.width, page.height);
    return capi.decodePicture(handle, page.width, page.height);
  }

  close() {
    if (this.handle) this.capi.freeFile(this.handle);
    this.handle = 0;
  }
}

function pictureAsPage(info) {
  return {
    width: info.pictureWidth, height: info.pictureHeight, preserved1: 0, preserved2: 0,
    x: 0, y: 0, dataOffset: 0, dataLength: info.pixelDataSize,
  };
}
