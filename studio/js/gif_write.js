// Animated GIF files: a canvas with one 256-entry colour table, frames at
// their places that are cleared before the next one ("restore to
// background"), index 0 transparent, looping for ever.
import { ByteWriter } from './byte_writer.js';
import { encodeLzw } from './gif_lzw.js';

const DISPOSE_TO_BACKGROUND = 2;

export class GifWriter {
  // `palette` 768 bytes; both sides 1 to 65535.
  constructor(width, height, palette) {
    if (palette.length !== 768) throw new Error('A GIF needs a colour table of 256 colours.');
    this.out = new ByteWriter(4096);
    this.width = width;
    this.height = height;
    const out = this.out;
    out.ascii('GIF89a');
    out.u16le(width);
    out.u16le(height);
    out.u8(0xf7); // a global table of 2^(7+1) colours, 8 bits of colour resolution
    out.u8(0); // background: index 0
    out.u8(0); // square pixels
    out.append(palette);
    // NETSCAPE2.0: loop for ever.
    out.append(new Uint8Array([0x21, 0xff, 11]));
    out.ascii('NETSCAPE2.0');
    out.append(new Uint8Array([3, 1, 0, 0, 0]));
  }

  // A frame of width x height indices at (left, top), inside the canvas,
  // shown for `delay` hundredths of a second.
  addFrame(left, top, width, height, indices, delay) {
    if (left + width > this.width || top + height > this.height)
      throw new Error('A frame lies outside the GIF canvas.');
    const out = this.out;
    out.append(new Uint8Array([0x21, 0xf9, 4, (DISPOSE_TO_BACKGROUND << 2) | 1]));
    out.u16le(delay);
    out.u8(0); // transparent index
    out.u8(0);
    out.u8(0x2c);
    out.u16le(left);
    out.u16le(top);
    out.u16le(width);
    out.u16le(height);
    out.u8(0); // no local table, not interlaced
    out.append(encodeLzw(indices));
  }

  finish() {
    this.out.u8(0x3b);
    return this.out.result();
  }
}
