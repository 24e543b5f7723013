// A growing byte buffer with little- and big-endian integer writes, for
// the PNG, GIF and zip writers; and byte blocks joined into one.

// The blocks of `parts` (Uint8Arrays) one after the other, in one block.
export function joinBytes(parts) {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

export class ByteWriter {
  constructor(capacity = 1024) {
    this.bytes = new Uint8Array(capacity);
    this.length = 0;
  }

  reserve(extra) {
    const needed = this.length + extra;
    if (needed <= this.bytes.length) return;
    let capacity = this.bytes.length * 2;
    while (capacity < needed) capacity *= 2;
    const bigger = new Uint8Array(capacity);
    bigger.set(this.bytes.subarray(0, this.length));
    this.bytes = bigger;
  }

  u8(value) {
    this.reserve(1);
    this.bytes[this.length++] = value & 0xff;
  }

  u16le(value) {
    this.u8(value);
    this.u8(value >>> 8);
  }

  u32le(value) {
    this.u16le(value & 0xffff);
    this.u16le(value >>> 16);
  }

  u32be(value) {
    this.u8(value >>> 24);
    this.u8(value >>> 16);
    this.u8(value >>> 8);
    this.u8(value);
  }

  append(bytes) {
    this.reserve(bytes.length);
    this.bytes.set(bytes, this.length);
    this.length += bytes.length;
  }

  ascii(text) {
    for (let i = 0; i < text.length; i++) this.u8(text.charCodeAt(i));
  }

  // The bytes written so far (a view; copy before writing more).
  view() {
    return this.bytes.subarray(0, this.length);
  }

  result() {
    return this.bytes.slice(0, this.length);
  }
}
