// Reading PNG files as sticonv import reads them: every colour type at
// every depth PNG has but 16 bits, interlaced or not, exactly (no gamma, no
// colour profile; samples of fewer than 8 bits spread to 8). An indexed
// file gives its indices with its palette and tRNS as stored; any other
// gives red, green, blue and alpha, its tRNS colour key applied (alpha 0
// where a pixel's samples equal the key). The host program reads a new
// picture otherwise (AS_NEW_PICTURE): 16-bit samples by their high byte,
// and a file cut short after its last row.
//
// The chunks are judged first, all of them to IEND (png_chunk_rules.js),
// so a file sticonv refuses for its chunks is refused here in the same
// words before its pixels are looked at; then the image data is inflated
// (inflate.js) as far as the rows need, and, as sticonv's reader does, what
// follows the last row in the stream is not read. Text and colour-profile
// chunks are passed over unread and unchecked.
import { PNG_CUT_SHORT, PNG_HEADER_SIZE, PngChunkRules, readBe32 } from './png_chunk_rules.js';
import { crc32 } from './crc32.js';
import { joinBytes } from './byte_writer.js';
import { INFLATE_DAMAGED, INFLATE_WHOLE, inflateUpTo } from './inflate.js';

const SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const UNREAD_CHUNKS = ['tEXt', 'zTXt', 'iTXt', 'iCCP'];
const SAMPLES_PER_PIXEL = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };
const INDEXED = 3;
// Where each of the seven passes of an interlaced picture starts and how
// far apart its pixels lie: [x, y, dx, dy].
// How sticonv import reads a page, and how the host program reads a new picture.
export const AS_PAGE = { sixteenBits: false, toTheEnd: true };
export const AS_NEW_PICTURE = { sixteenBits: true, toTheEnd: false };
const ADAM7 = [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]];

export class PngError extends Error {
  constructor(message, sizeRefused = false) {
    super(message);
    this.sizeRefused = sizeRefused; // the reader's size check refused the picture
  }
}

const typeOf = (bytes, at) => String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);

// Walks the chunks after the signature through `rules`, to IEND or the
// first refusal, and gathers what the reader uses: the PLTE, the tRNS and
// the image data's pieces.
function walkChunks(bytes, rules) {
  const found = { palette: null, transparency: null, data: [] };
  const size = bytes.length;
  for (let at = 8; size - at >= 8; ) {
    const length = readBe32(bytes, at);
    const type = bytes.subarray(at + 4, at + 8);
    const isHeader = typeOf(bytes, at + 4) === 'IHDR' && length === PNG_HEADER_SIZE;
    if (isHeader && size - at - 8 < PNG_HEADER_SIZE) break;
    if (!rules.takeChunk(length, type, isHeader ? bytes.subarray(at + 8, at + 8 + PNG_HEADER_SIZE) : null)) return found;
    // The chunk must fit whole, with its checksum (compared by subtraction: nothing overflows).
    if (size - at < 12 || length > size - at - 12) break;
    const name = rules.current;
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (!UNREAD_CHUNKS.includes(name) && !rules.takeChecksum(readBe32(bytes, at + 8 + length), crc32(bytes.subarray(at + 4, at + 8 + length))))
      return found;
    if (name === 'PLTE') found.palette = body;
    else if (name === 'tRNS') found.transparency = body;
    else if (name === 'IDAT') found.data.push(body);
    if (rules.ended) return found;
    at += 12 + length;
  }
  rules.cutShort = true;
  return found;
}

// The rows of the picture as stored: one pass, or the seven of an
// interlaced picture (those without a pixel take no bytes), each as
// {x, y, dx, dy, width, height, rowBytes}.
function passesOf(header) {
  const bits = header.depth * SAMPLES_PER_PIXEL[header.colourType];
  const layouts = header.interlace ? ADAM7 : [[0, 0, 1, 1]];
  const passes = [];
  for (const [x, y, dx, dy] of layouts) {
    const width = Math.ceil(Math.max(header.width - x, 0) / dx);
    const height = Math.ceil(Math.max(header.height - y, 0) / dy);
    if (width === 0 || height === 0) continue;
    passes.push({ x, y, dx, dy, width, height, rowBytes: Math.ceil((width * bits) / 8) });
  }
  return passes;
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the filter of the row at `at` in place (the filter byte before
// it); `previous` is the pass's row above, already unfiltered, or null.
function unfilterRow(data, at, rowBytes, previous, bpp) {
  const filter = data[at - 1];
  for (let i = 0; i < rowBytes; i++) {
    const left = i >= bpp ? data[at + i - bpp] : 0;
    const up = previous === null ? 0 : data[previous + i];
    const upLeft = previous === null || i < bpp ? 0 : data[previous + i - bpp];
    let add;
    switch (filter) {
      case 0: add = 0; break;
      case 1: add = left; break;
      case 2: add = up; break;
      case 3: add = (left + up) >> 1; break;
      default: add = paeth(left, up, upLeft); break;
    }
    data[at + i] = (data[at + i] + add) & 0xff;
  }
}

// The problem with the first row that is not whole and sound, in
// sticonv's words; '' when every row is. As sticonv's reader does, each
// row is read with the filter byte of the row after it, which is judged
// then; the first filter byte is read alone.
function unfilterRows(data, passes, header, end) {
  const short = end === INFLATE_DAMAGED ? 'damaged PNG: IDAT stream error' : 'damaged PNG: IDAT stream too short';
  const badFilter = 'damaged PNG: invalid scanline filter';
  const bpp = Math.max(1, (header.depth * SAMPLES_PER_PIXEL[header.colourType]) >> 3);
  const rowCount = passes.reduce((sum, pass) => sum + pass.height, 0);
  if (data.length < 1) return short;
  if (data[0] > 4) return badFilter;
  let at = 0;
  let k = 0;
  for (const pass of passes) {
    let previous = null;
    for (let row = 0; row < pass.height; row++, k++) {
      const last = k === rowCount - 1;
      if (data.length - at - 1 < pass.rowBytes + (last ? 0 : 1)) return short;
      if (!last && data[at + 1 + pass.rowBytes] > 4) return badFilter;
      unfilterRow(data, at + 1, pass.rowBytes, previous, bpp);
      previous = at + 1;
      at += pass.rowBytes + 1;
    }
  }
  return '';
}

// Sample `x` of a row of samples packed at `depth` bits (1, 2, 4 or 8).
function sampleAt(data, rowAt, depth, x) {
  if (depth === 8) return data[rowAt + x];
  const bit = x * depth;
  return (data[rowAt + (bit >> 3)] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
}

// Each pixel of the rows as the reader gives it: `put(pixel, x, y)` is
// called with the pixel's place in the picture, `x` its first sample in
// its row.
function forEachPixel(data, passes, header, put) {
  const samples = SAMPLES_PER_PIXEL[header.colourType];
  let at = 0;
  for (const pass of passes) {
    for (let row = 0; row < pass.height; row++) {
      const rowAt = at + 1;
      const y = pass.y + row * pass.dy;
      for (let column = 0; column < pass.width; column++)
        put(y * header.width + pass.x + column * pass.dx, rowAt, column * samples);
      at += pass.rowBytes + 1;
    }
  }
}

function indicesOf(data, passes, header) {
  const indices = new Uint8Array(header.width * header.height);
  forEachPixel(data, passes, header, (pixel, rowAt, x) => {
    indices[pixel] = sampleAt(data, rowAt, header.depth, x);
  });
  return indices;
}

// Red, green, blue and alpha of a grey or colour picture, 8 bits each: a
// 16-bit sample by its high byte, compared with a colour key whole.
function rgbaOf(data, passes, header, key) {
  const rgba = new Uint8Array(header.width * header.height * 4);
  const { depth, colourType } = header;
  const keyGrey = key && colourType === 0 ? readBe16(key, 0) : -1;
  const keyRgb = key && colourType === 2 ? [readBe16(key, 0), readBe16(key, 2), readBe16(key, 4)] : null;
  const wide = depth === 16;
  const scale = wide ? 1 : 255 / ((1 << depth) - 1); // exact for 1, 2, 4 and 8 bits
  // Sample `i` of the pixel whose first sample is `x`, whole, and as 8 bits.
  const whole = (rowAt, x, i) => (wide ? readBe16(data, rowAt + 2 * (x + i)) : depth === 8 ? data[rowAt + x + i] : sampleAt(data, rowAt, depth, x + i));
  const eight = (sample) => (wide ? sample >> 8 : sample * scale);
  forEachPixel(data, passes, header, (pixel, rowAt, x) => {
    const o = pixel * 4;
    if (colourType === 0) {
      const grey = whole(rowAt, x, 0);
      rgba[o] = rgba[o + 1] = rgba[o + 2] = eight(grey);
      rgba[o + 3] = grey === keyGrey ? 0 : 255;
    } else if (colourType === 4) {
      rgba[o] = rgba[o + 1] = rgba[o + 2] = eight(whole(rowAt, x, 0));
      rgba[o + 3] = eight(whole(rowAt, x, 1));
    } else if (colourType === 2) {
      const r = whole(rowAt, x, 0), g = whole(rowAt, x, 1), b = whole(rowAt, x, 2);
      rgba[o] = eight(r);
      rgba[o + 1] = eight(g);
      rgba[o + 2] = eight(b);
      rgba[o + 3] = keyRgb && r === keyRgb[0] && g === keyRgb[1] && b === keyRgb[2] ? 0 : 255;
    } else {
      for (let i = 0; i < 4; i++) rgba[o + i] = eight(whole(rowAt, x, i));
    }
  });
  return rgba;
}

// An indexed picture's red, green, blue and alpha through its palette and
// tRNS (entries past the tRNS opaque); an index past the palette is
// refused, naming the first such pixel.
export function indexedToRgba(picture) {
  const { width, samples, palette, alpha } = picture;
  const entries = palette.length / 3;
  const rgba = new Uint8Array(samples.length * 4);
  for (let i = 0; i < samples.length; i++) {
    const index = samples[i];
    if (index >= entries)
      throw new PngError(`pixel at x ${i % width}, y ${Math.floor(i / width)} has index ${index}, past the PNG's palette of ${entries} colours`);
    rgba.set(palette.subarray(index * 3, index * 3 + 3), i * 4);
    rgba[i * 4 + 3] = index < alpha.length ? alpha[index] : 255;
  }
  return rgba;
}

function readBe16(bytes, at) {
  return (bytes[at] << 8) | bytes[at + 1];
}

// Reads the PNG file `bytes` (a Uint8Array) as `reading` says (AS_PAGE,
// AS_NEW_PICTURE). `checkSize(width, height)` gives '' for a picture that
// may be read, else its refusal, before anything is allocated for the
// picture. Gives {width, height, colourType, indexed, keyed, palette,
// alpha, samples}: `samples` holds one index a pixel for an indexed file
// (with its PLTE in `palette` and its tRNS in `alpha`), else four bytes a
// pixel, red, green, blue, alpha. Throws a PngError with sticonv's reason
// ("damaged PNG: ...") for a file it refuses.
export async function readPng(bytes, checkSize, reading = AS_PAGE) {
  if (bytes.length < 8 || SIGNATURE.some((b, i) => bytes[i] !== b)) throw new PngError('not a PNG file');
  const rules = new PngChunkRules(checkSize, reading.sixteenBits);
  const found = walkChunks(bytes, rules);
  if (rules.refused) throw new PngError(rules.error, rules.sizeRefused);
  if (!rules.header || (rules.cutShort && reading.toTheEnd)) throw new PngError(PNG_CUT_SHORT);
  const header = rules.header;
  const passes = passesOf(header);
  // Below 2^31 x 2^31 pixels of at most 64 bits each, which a double holds exactly.
  const wanted = passes.reduce((sum, pass) => sum + (pass.rowBytes + 1) * pass.height, 0);
  const { bytes: data, end } = await inflateUpTo(joinBytes(found.data), 'deflate', wanted);
  const problem = unfilterRows(data, passes, header, end === INFLATE_WHOLE ? '' : end);
  // A file cut short inside its image data is that, whatever the stream says.
  if (problem) throw new PngError(rules.cutShort ? PNG_CUT_SHORT : problem);
  const indexed = header.colourType === INDEXED;
  return {
    width: header.width,
    height: header.height,
    colourType: header.colourType,
    indexed,
    keyed: !indexed && found.transparency !== null,
    palette: found.palette && indexed ? found.palette.slice() : new Uint8Array(0),
    alpha: indexed && found.transparency ? found.transparency.slice() : new Uint8Array(0),
    samples: indexed ? indicesOf(data, passes, header) : rgbaOf(data, passes, header, found.transparency),
  };
}
