// GIF's variable-length LZW over 8-bit indices (minimum code size 8):
// codes grow from 9 to 12 bits, and a full table of 4096 codes is cleared.
import { ByteWriter } from './byte_writer.js';

const MIN_CODE_SIZE = 8;
const CLEAR = 1 << MIN_CODE_SIZE;
const END = CLEAR + 1;
const MAX_CODES = 4096;

class BitPacker {
  constructor(out) {
    this.out = out;
    this.bits = 0;
    this.count = 0;
  }

  put(code, size) {
    this.bits |= code << this.count;
    this.count += size;
    while (this.count >= 8) {
      this.out.u8(this.bits & 0xff);
      this.bits >>>= 8;
      this.count -= 8;
    }
  }

  flush() {
    if (this.count > 0) this.out.u8(this.bits & 0xff);
    this.bits = 0;
    this.count = 0;
  }
}

// The image data of one frame: the minimum code size, then the codes in
// sub-blocks of at most 255 bytes, then the empty block.
export function encodeLzw(indices) {
  const codes = new ByteWriter(indices.length + 64);
  const packer = new BitPacker(codes);
  // A string is its prefix's code and one more index: key prefix * 256 + index.
  let table = new Map();
  let codeSize = MIN_CODE_SIZE + 1;
  let next = END + 1;
  packer.put(CLEAR, codeSize);
  let prefix = indices.length > 0 ? indices[0] : 0;
  for (let i = 1; i < indices.length; i++) {
    const index = indices[i];
    const key = prefix * 256 + index;
    const known = table.get(key);
    if (known !== undefined) {
      prefix = known;
      continue;
    }
    packer.put(prefix, codeSize);
    if (next === MAX_CODES) {
      packer.put(CLEAR, codeSize);
      table = new Map();
      codeSize = MIN_CODE_SIZE + 1;
      next = END + 1;
    } else {
      if (next >= 1 << codeSize) codeSize++;
      table.set(key, next++);
    }
    prefix = index;
  }
  if (indices.length > 0) packer.put(prefix, codeSize);
  packer.put(END, codeSize);
  packer.flush();
  return subBlocks(codes.view());
}

function subBlocks(data) {
  const out = new ByteWriter(data.length + Math.ceil(data.length / 255) + 2);
  out.u8(MIN_CODE_SIZE);
  for (let at = 0; at < data.length; at += 255) {
    const block = data.subarray(at, Math.min(at + 255, data.length));
    out.u8(block.length);
    out.append(block);
  }
  out.u8(0);
  return out.result();
}
