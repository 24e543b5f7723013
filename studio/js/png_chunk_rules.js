// The rules a PNG's chunks keep, judged as the chunks come, in the words
// sticonv refuses a file with (both its builds judge the chunks this way
// before their libraries see them): the header (IHDR) first and sound; at
// most one palette (PLTE) and one transparency (tRNS) chunk, both before
// the image data (IDAT), the tRNS after the PLTE and no longer than it;
// the image data in one run; no unknown critical chunk; every chunk a
// decoder reads matching its checksum; the end (IEND) empty. What follows
// IEND is not part of the picture. The reader's own check of the header
// (its size limit, 16-bit samples) comes as the header does.

export const PNG_CUT_SHORT = 'damaged PNG: the file ends before its end chunk (IEND)';
export const PNG_16_BIT = '16-bit PNG: its samples cannot be read exactly; save it with 8 bits per channel';
export const PNG_HEADER_SIZE = 13;

const LARGEST_CHUNK = 0x7fffffff; // a chunk's length, and a picture's side, are at most 2^31 - 1
const GREY = 0;
const RGB = 2;
const INDEXED = 3;
const GREY_ALPHA = 4;
const RGBA = 6;
const DEPTHS = { [GREY]: [1, 2, 4, 8, 16], [INDEXED]: [1, 2, 4, 8], [RGB]: [8, 16], [GREY_ALPHA]: [8, 16], [RGBA]: [8, 16] };

const isLetter = (c) => (c >= 65 && c <= 90) || (c >= 97 && c <= 122);
const isCritical = (type) => type.charCodeAt(0) >= 65 && type.charCodeAt(0) <= 90;

export function readBe32(bytes, at) {
  return ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
}

// Empty when the header's fields are sound; else why not.
function checkHeaderFields(h, compression, filter) {
  if (h.width === 0 || h.height === 0) return 'its header (IHDR) gives a width or height of 0';
  if (h.width > LARGEST_CHUNK || h.height > LARGEST_CHUNK) return 'its header (IHDR) gives a width or height past 2^31 - 1';
  const depths = DEPTHS[h.colourType];
  if (!depths) return `its header (IHDR) gives colour type ${h.colourType}, which PNG does not have`;
  if (!depths.includes(h.depth))
    return `its header (IHDR) gives a depth of ${h.depth} bits, which colour type ${h.colourType} cannot have`;
  if (compression !== 0) return `its header (IHDR) names compression method ${compression}, which PNG does not have`;
  if (filter !== 0) return `its header (IHDR) names filter method ${filter}, which PNG does not have`;
  if (h.interlace > 1) return `its header (IHDR) names interlace method ${h.interlace}, which PNG does not have`;
  return '';
}

export class PngChunkRules {
  // `checkSize(width, height)` gives '' or the refusal of a picture of that
  // size; `sixteenBits`: whether the reader takes 16-bit samples (else
  // they are refused by name).
  constructor(checkSize, sixteenBits) {
    this.checkSize = checkSize;
    this.sixteenBits = sixteenBits;
    this.error = ''; // the refusal's words, once refused
    this.sizeRefused = false; // the refusal is the size check's
    this.header = null; // the header's fields, once taken
    this.paletteEntries = 0; // 0 until a PLTE is taken
    this.transparency = false; // a tRNS was taken
    this.data = 'before'; // where the chunks are against the image data: before, in, after
    this.current = ''; // the type of the chunk last taken
    this.splitBy = ''; // the first chunk after the image data
    this.ended = false; // IEND has come
    this.cutShort = false; // the data ended before IEND
  }

  get refused() {
    return this.error !== '';
  }

  refuse(why) {
    this.error = `damaged PNG: ${why}`;
    return false;
  }

  // The next chunk: its length, the 4 bytes of its type, and an IHDR's
  // body when the chunk is an IHDR of 13 bytes (else null).
  takeChunk(length, type, headerBody) {
    if (this.refused) return false;
    for (let i = 0; i < 4; i++) if (!isLetter(type[i])) return this.refuse('a chunk whose type is not four letters');
    this.current = String.fromCharCode(...type);
    if (length > LARGEST_CHUNK)
      return this.refuse(`its ${this.current} chunk claims ${length} bytes, more than a chunk may hold`);
    if (!this.header && this.current !== 'IHDR') return this.refuse('its first chunk is not a header (IHDR)');
    if (this.data === 'in' && this.current !== 'IDAT') {
      this.data = 'after';
      this.splitBy = this.current;
    }
    switch (this.current) {
      case 'IHDR': return this.takeHeader(length, headerBody);
      case 'PLTE': return this.takePalette(length);
      case 'tRNS': return this.takeTransparency(length);
      case 'IDAT': return this.takeImageData();
      case 'IEND': return this.takeEnd(length);
      default: return isCritical(this.current) ? this.refuse(`an unknown critical chunk, ${this.current}`) : true;
    }
  }

  takeChecksum(stored, computed) {
    if (this.refused) return false;
    return stored === computed || this.refuse(`the checksum of its ${this.current} chunk is wrong`);
  }

  takeHeader(length, body) {
    if (this.header) return this.refuse('a second header (IHDR)');
    if (length !== PNG_HEADER_SIZE || !body) return this.refuse(`its header (IHDR) is ${length} bytes, not 13`);
    const header = {
      width: readBe32(body, 0), height: readBe32(body, 4), depth: body[8], colourType: body[9], interlace: body[12],
    };
    const unsound = checkHeaderFields(header, body[10], body[11]);
    if (unsound) return this.refuse(unsound);
    this.header = header;
    // The reader's own checks, before anything is allocated for the picture.
    const refusal = this.checkSize(header.width, header.height);
    if (refusal) {
      this.error = refusal;
      this.sizeRefused = true;
      return false;
    }
    if (header.depth === 16 && !this.sixteenBits) {
      this.error = PNG_16_BIT;
      return false;
    }
    return true;
  }

  takePalette(length) {
    if (this.paletteEntries !== 0) return this.refuse('a second PLTE chunk');
    if (this.data !== 'before') return this.refuse('a PLTE chunk after the image data (IDAT)');
    if (this.transparency) return this.refuse('a tRNS chunk before the PLTE chunk');
    const { colourType, depth } = this.header;
    if (colourType === GREY || colourType === GREY_ALPHA) return this.refuse('a PLTE chunk in a grey picture');
    if (length === 0 || length % 3 !== 0 || length > 3 * 256)
      return this.refuse(`PLTE of ${length} bytes, not 1 to 256 entries of 3 bytes`);
    this.paletteEntries = length / 3;
    if (colourType === INDEXED && this.paletteEntries > 1 << depth)
      return this.refuse(`PLTE has ${this.paletteEntries} entries, more than ${depth}-bit indices can name`);
    return true;
  }

  takeTransparency(length) {
    if (this.transparency) return this.refuse('a second tRNS chunk');
    if (this.data !== 'before') return this.refuse('a tRNS chunk after the image data (IDAT)');
    this.transparency = true;
    switch (this.header.colourType) {
      case INDEXED:
        if (this.paletteEntries === 0) return this.refuse('a tRNS chunk before the PLTE chunk');
        if (length > this.paletteEntries)
          return this.refuse(`tRNS has ${length} entries for a palette of ${this.paletteEntries}`);
        return true;
      case GREY:
        return length === 2 || this.refuse(`tRNS of ${length} bytes for a grey picture, not 2`);
      case RGB:
        return length === 6 || this.refuse(`tRNS of ${length} bytes for an RGB picture, not 6`);
      default:
        return this.refuse('a tRNS chunk in a picture with an alpha channel');
    }
  }

  takeImageData() {
    if (this.data === 'after') return this.refuse(`its image data (IDAT) is split by a ${this.splitBy} chunk`);
    if (this.data === 'before' && this.header.colourType === INDEXED && this.paletteEntries === 0)
      return this.refuse('an indexed PNG without a palette (PLTE) before its image data (IDAT)');
    this.data = 'in';
    return true;
  }

  takeEnd(length) {
    if (this.data === 'before') return this.refuse('no image data (IDAT) before its end (IEND)');
    if (length !== 0) return this.refuse('its end chunk (IEND) is not empty');
    this.ended = true;
    return true;
  }
}
