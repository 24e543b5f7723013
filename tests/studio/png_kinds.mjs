// Every kind of PNG the converter's tests read (the kinds its two builds
// are compared on, and the damaged files both refuse or read one way),
// and faults inside the image data's stream, each with the palette of the
// folder it is imported into.
import zlib from 'node:zlib';
import { header, makePng, png } from './png_craft.mjs';

// Greys at entries 1 to 199, then the colours the cases use.
const COLOURS = [1, 2, 3, 10, 110, 20, 30, 130, 60, 250, 5, 5, 7, 107, 140];
export const KINDS_PALETTE = (() => {
  const palette = Array(768).fill(0);
  for (let i = 1; i < 200; i++) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = i;
  COLOURS.forEach((c, k) => { palette[600 + k] = c; });
  return palette;
})();
// The damaged files' two colours at entries 1 and 2.
export const DAMAGE_PALETTE = [0, 0, 0, 10, 10, 10, 20, 20, 20, ...Array(759).fill(0)];

const GREYS16 = KINDS_PALETTE.slice(0, 48);

function rgbaAroundHalf() {
  const alphas = [255, 0, 127, 128, 255, 1, 254, 255, 200];
  const rgba = [];
  for (let i = 0; i < 9; i++) rgba.push(...COLOURS.slice(3 * (i % 5), 3 * (i % 5) + 3), alphas[i]);
  return rgba;
}

const shape = (width, height, colourType, depth, rows, extra = {}) => ({ width, height, colourType, depth, rows, ...extra });

// The kinds both builds read alike (damaged pixel data and 16 bits are refused).
function readableKinds(ownPalettePng) {
  const corrupt = Buffer.from(makePng(shape(2, 2, 2, 8, Array(12).fill(5))));
  corrupt[corrupt.length - 20] ^= 0xff;
  return [
    ['indexed 8-bit, its own palette and tRNS', makePng(shape(3, 1, 3, 8, [0, 15, 7], { palette: GREYS16, alpha: [0, 100] }))],
    ['indexed 4-bit', makePng(shape(3, 2, 3, 4, [0x1f, 0x20, 0x34, 0x50], { palette: GREYS16 }))],
    ['indexed 2-bit, no tRNS', makePng(shape(5, 1, 3, 2, [0x1b, 0x80], { palette: GREYS16.slice(0, 12) }))],
    ['indexed 1-bit', makePng(shape(9, 1, 3, 1, [0xa5, 0x80], { palette: GREYS16.slice(3, 9) }))],
    ['indexed 4-bit interlaced', makePng(shape(3, 2, 3, 4, [0x1f, 0x20, 0x34, 0x50], { palette: GREYS16, alpha: [255, 0], interlace: 1 }))],
    ["the file's own palette", ownPalettePng],
    ['grey 8-bit', makePng(shape(2, 1, 0, 8, [0, 100]))],
    ['grey 4-bit', makePng(shape(2, 1, 0, 4, [0xa3]))],
    ['grey with a tRNS key', makePng(shape(3, 1, 0, 8, [9, 50, 9], { key: [9] }))],
    ['grey and alpha', makePng(shape(2, 1, 4, 8, [9, 0, 90, 130]))],
    ['RGB', makePng(shape(1, 1, 2, 8, [1, 2, 3]))],
    ['RGB with a tRNS key', makePng(shape(2, 1, 2, 8, [1, 2, 3, 10, 110, 20], { key: [1, 2, 3] }))],
    ['RGB of a colour the palette lacks', makePng(shape(1, 1, 2, 8, [1, 2, 4]))],
    ['RGBA interlaced, alphas around 128', makePng(shape(3, 3, 6, 8, rgbaAroundHalf(), { interlace: 1 }))],
    ['16-bit', makePng(shape(1, 1, 0, 16, [1, 2]))],
    ['damaged pixel data', corrupt],
  ].map(([name, bytes]) => ({ name, png: bytes, palette: KINDS_PALETTE }));
}

// A 2 x 1 indexed PNG (palette (10, 10, 10), (20, 20, 20); pixels 0, 1)
// damaged one way at a time.
function damagedKinds() {
  const plte = ['PLTE', Buffer.from([10, 10, 10, 20, 20, 20])];
  const ihdr = ['IHDR', header(2, 1, 8, 3)];
  const stream = zlib.deflateSync(Buffer.from([0, 0, 1]), { level: 0 });
  const idat = ['IDAT', stream];
  const iend = ['IEND', Buffer.alloc(0)];
  const opaque = ['tRNS', Buffer.from([255])];
  const clear = ['tRNS', Buffer.from([0])];
  const inserted = (at, extra) => {
    const chunks = [ihdr, plte, idat, iend];
    chunks.splice(at, 0, ...extra);
    return png(chunks);
  };
  const badChecksum = Buffer.from(inserted(2, [clear]));
  badChecksum[8 + 25 + 18 + 9] ^= 1;
  const trailing = Buffer.concat([inserted(4, [idat, clear]), Buffer.from([1, 2, 3])]);
  const whole = inserted(4, []);
  return [
    ['a tRNS of 1 entry before the pixels', inserted(2, [clear])],
    ['a tRNS of 4 entries for 2 colours', inserted(2, [['tRNS', Buffer.from([0, 255, 255, 255])]])],
    ['a tRNS after IDAT', inserted(3, [clear])],
    ['a tRNS after IEND', inserted(4, [clear])],
    ['two PLTE chunks', inserted(2, [['PLTE', Buffer.from([1, 1, 1, 2, 2, 2])]])],
    ['the PLTE after IDAT', png([ihdr, idat, plte, iend])],
    ['two tRNS chunks', inserted(2, [opaque, clear])],
    ['a tRNS before the PLTE', inserted(1, [clear])],
    ['a tRNS whose checksum is wrong', badChecksum],
    ['IDAT split by a text chunk', png([ihdr, plte, ['IDAT', stream.subarray(0, 5)], ['tEXt', Buffer.from('a\0b')], ['IDAT', stream.subarray(5)], iend])],
    ['an unknown critical chunk', inserted(2, [['ABCD', Buffer.from([1])]])],
    ['an IDAT, a tRNS and bytes after IEND', trailing],
    ['the file cut inside IDAT', whole.subarray(0, whole.length - 22)],
    ['not a PNG', Buffer.from('GIF89a, not a PNG at all')],
    ['a picture wider than a page', png([['IHDR', header(70000, 1, 8, 3)], plte, idat, iend])],
  ].map(([name, bytes]) => ({ name, png: bytes, palette: DAMAGE_PALETTE }));
}

// Faults inside the image data's stream, each with correct checksums: the
// reader stops at the last row, so what follows it is never judged.
function streamKinds() {
  const rows = Buffer.from([0, 1, 2, 3]);
  const rgb = (data, width = 1, height = 1) => png([['IHDR', header(width, height, 8, 2)], ['IDAT', data], ['IEND', Buffer.alloc(0)]]);
  const good = zlib.deflateSync(rows);
  const stored = (data, total) => Buffer.concat([Buffer.from([0x78, 0x01, 1]), Buffer.from([total & 0xff, total >> 8, ~total & 0xff, (~total >> 8) & 0xff]), data]);
  return [
    ['a stream of a bad block', rgb(Buffer.concat([Buffer.from([0x78, 0x9c, 0xff, 0xff, 0xff, 0xff]), good.subarray(6)]))],
    ['a stream cut after the last row', rgb(good.subarray(0, good.length - 5))],
    ['a stream with a wrong checksum', rgb(Buffer.concat([good.subarray(0, good.length - 1), Buffer.from([good[good.length - 1] ^ 1])]))],
    ['a stream with bytes after its end', rgb(Buffer.concat([good, Buffer.from([0, 0])]))],
    ['a stream of too few rows', rgb(good, 2, 2)],
    ['a stream of more than the rows', rgb(zlib.deflateSync(Buffer.concat([rows, Buffer.from([0, 1, 2, 3])])))],
    ['an empty stream', rgb(Buffer.alloc(0))],
    ['a bad filter byte', rgb(zlib.deflateSync(Buffer.from([7, 1, 2, 3])))],
    ['a bad filter byte after a cut row', rgb(stored(Buffer.from([0, 1, 2]), 8), 1, 2)],
    ['a bad filter byte after a whole row', rgb(stored(Buffer.from([0, 1, 2, 3, 9]), 8), 1, 2)],
    ['a first filter byte alone and bad', rgb(stored(Buffer.from([0xff]), 10), 3, 1)],
  ].map(([name, bytes]) => ({ name, png: bytes, palette: KINDS_PALETTE }));
}

export function pngKinds(ownPalettePng) {
  return [...readableKinds(ownPalettePng), ...damagedKinds(), ...streamKinds()];
}
