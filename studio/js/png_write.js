// PNG files of a page: 8-bit indexed with a 256-entry palette in the
// file's order and a tRNS that makes index 0 (and only index 0)
// transparent, or 8-bit RGB for a 16-bit picture. Rows are stored
// unfiltered; the pixels, not the compressed bytes, are what must match.
import { ByteWriter } from './byte_writer.js';
import { crc32 } from './crc32.js';
import { deflate } from './compress.js';

const SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];
const COLOUR_RGB = 2;
const COLOUR_INDEXED = 3;

function writeChunk(out, type, data) {
  out.u32be(data.length);
  const start = out.length;
  out.ascii(type);
  out.append(data);
  out.u32be(crc32(out.view().subarray(start)));
}

function header(width, height, colourType) {
  const h = new ByteWriter(13);
  h.u32be(width);
  h.u32be(height);
  h.u8(8); // bit depth
  h.u8(colourType);
  h.u8(0); // deflate
  h.u8(0); // adaptive filtering (every row filter 0 here)
  h.u8(0); // no interlace
  return h.result();
}

// Each row behind a filter byte 0. `rowBytes` x height must be the pixels' size.
function filteredRows(pixels, rowBytes, height) {
  const rows = new Uint8Array((rowBytes + 1) * height);
  for (let y = 0; y < height; y++)
    rows.set(pixels.subarray(y * rowBytes, (y + 1) * rowBytes), y * (rowBytes + 1) + 1);
  return rows;
}

async function encode(width, height, colourType, rowBytes, pixels, extraChunks) {
  if (width < 1 || height < 1) throw new Error('A PNG needs at least one pixel.');
  if (pixels.length !== rowBytes * height) throw new Error('The picture does not have width x height pixels.');
  const data = await deflate(filteredRows(pixels, rowBytes, height), 'deflate');
  const out = new ByteWriter(data.length + 1024);
  SIGNATURE.forEach((b) => out.u8(b));
  writeChunk(out, 'IHDR', header(width, height, colourType));
  for (const [type, bytes] of extraChunks) writeChunk(out, type, bytes);
  writeChunk(out, 'IDAT', data);
  writeChunk(out, 'IEND', new Uint8Array(0));
  return out.result();
}

// `indices` width x height, `palette` 768 bytes (256 x red, green, blue).
export function encodeIndexedPng(width, height, indices, palette) {
  if (palette.length !== 768) throw new Error('An indexed page needs a palette of 256 colours.');
  const transparency = new Uint8Array([0]);
  return encode(width, height, COLOUR_INDEXED, width, indices, [
    ['PLTE', palette],
    ['tRNS', transparency],
  ]);
}

// `rgb` width x height x (red, green, blue).
export function encodeRgbPng(width, height, rgb) {
  return encode(width, height, COLOUR_RGB, width * 3, rgb, []);
}
