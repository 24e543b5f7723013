// PNG files made by hand for the page's tests: any colour type and depth,
// interlaced or not, with a PLTE, a tRNS or other chunks, each chunk with
// its length and checksum (or not, for a damaged file).
import zlib from 'node:zlib';

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const SAMPLES = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };
const ADAM7 = [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]];

export function chunk(type, body) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(body.length);
  const typed = Buffer.concat([Buffer.from(type, 'latin1'), Buffer.from(body)]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(typed));
  return Buffer.concat([length, typed, crc]);
}

function crc32(bytes) {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return ~c >>> 0;
}

export function header(width, height, depth, colourType, interlace = 0) {
  const body = Buffer.alloc(13);
  body.writeUInt32BE(width, 0);
  body.writeUInt32BE(height, 4);
  body[8] = depth;
  body[9] = colourType;
  body[12] = interlace;
  return body;
}

// The signature and `chunks` ([type, body] pairs).
export function png(chunks) {
  return Buffer.concat([SIGNATURE, ...chunks.map(([type, body]) => chunk(type, body))]);
}

// Samples of `bits` each, packed from the high bits, into bytes.
function pack(samples, bits) {
  if (bits === 8) return Buffer.from(samples);
  if (bits === 16) return Buffer.concat(samples.map((s) => Buffer.from([s >> 8, s & 0xff])));
  const out = Buffer.alloc(Math.ceil((samples.length * bits) / 8));
  samples.forEach((s, i) => { out[(i * bits) >> 3] |= s << (8 - bits - ((i * bits) & 7)); });
  return out;
}

function unpack(row, bits, count) {
  const samples = [];
  for (let i = 0; i < count; i++) {
    if (bits === 8) samples.push(row[i]);
    else if (bits === 16) samples.push((row[2 * i] << 8) | row[2 * i + 1]);
    else samples.push((row[(i * bits) >> 3] >> (8 - bits - ((i * bits) & 7))) & ((1 << bits) - 1));
  }
  return samples;
}

// The rows of a picture (each row's samples packed as the PNG stores
// them, without the filter byte) as image data: filter 0, interlaced by
// Adam7 when asked, deflated.
export function imageData({ width, height, depth, colourType, interlace = 0, rows }) {
  const perPixel = SAMPLES[colourType];
  const rowBytes = Math.ceil((width * depth * perPixel) / 8);
  const pixels = [];
  for (let y = 0; y < height; y++)
    pixels.push(unpack(rows.subarray(y * rowBytes, (y + 1) * rowBytes), depth, width * perPixel));
  const passes = interlace ? ADAM7 : [[0, 0, 1, 1]];
  const out = [];
  for (const [x0, y0, dx, dy] of passes) {
    for (let y = y0; y < height; y += dy) {
      const samples = [];
      for (let x = x0; x < width; x += dx) samples.push(...pixels[y].slice(x * perPixel, (x + 1) * perPixel));
      if (samples.length) out.push(Buffer.from([0]), pack(samples, depth));
    }
  }
  return zlib.deflateSync(Buffer.concat(out));
}

// A whole PNG of `shape` ({width, height, depth, colourType, interlace,
// rows, palette, alpha, key}).
export function makePng(shape) {
  const chunks = [['IHDR', header(shape.width, shape.height, shape.depth, shape.colourType, shape.interlace || 0)]];
  if (shape.palette) chunks.push(['PLTE', Buffer.from(shape.palette)]);
  if (shape.alpha && shape.alpha.length) chunks.push(['tRNS', Buffer.from(shape.alpha)]);
  if (shape.key) chunks.push(['tRNS', pack(shape.key, 16)]);
  chunks.push(['IDAT', imageData({ ...shape, rows: Buffer.from(shape.rows) })], ['IEND', Buffer.alloc(0)]);
  return png(chunks);
}

// width x height pixels of red, green, blue and alpha as an RGBA PNG.
export function rgbaPng(width, height, rgba) {
  return makePng({ width, height, depth: 8, colourType: 6, rows: Buffer.from(rgba) });
}
