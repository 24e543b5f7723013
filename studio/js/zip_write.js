// Zip files: each entry deflated through the browser ("deflate-raw"), or
// stored when that is not smaller, with its CRC-32; names in UTF-8. The
// plain format (no zip64) holds at most 65535 entries and 4 GiB of offsets
// and sizes, which the writer checks before each entry.
import { ByteWriter, joinBytes } from './byte_writer.js';
import { crc32 } from './crc32.js';
import { deflate } from './compress.js';
import { CENTRAL_SIGNATURE, DEFLATED, END_SIGNATURE, END_SIZE, LOCAL_SIGNATURE, LOCAL_SIZE, STORED, UTF8_NAMES } from './zip_format.js';

const VERSION = 20;
const MAX_ENTRIES = 0xffff;
const MAX_OFFSET = 0xffffffff;

export const ZIP_TOO_LARGE = 'The zip would pass 4 GiB or 65,535 files, which a zip without extensions cannot hold; export fewer files at once.';

function dosTime(date) {
  return (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1);
}

function dosDate(date) {
  return (Math.max(date.getFullYear() - 1980, 0) << 9) | ((date.getMonth() + 1) << 5) | date.getDate();
}

export class ZipWriter {
  constructor(date = new Date()) {
    this.parts = [];
    this.offset = 0;
    this.central = new ByteWriter(4096);
    this.count = 0;
    this.time = dosTime(date);
    this.date = dosDate(date);
    this.encoder = new TextEncoder();
  }

  async add(name, bytes) {
    if (this.count >= MAX_ENTRIES) throw new Error(ZIP_TOO_LARGE);
    const nameBytes = this.encoder.encode(name);
    const crc = crc32(bytes);
    const packed = bytes.length > 0 ? await deflate(bytes, 'deflate-raw') : bytes;
    const method = packed.length < bytes.length ? DEFLATED : STORED;
    const data = method === DEFLATED ? packed : bytes;
    const localSize = LOCAL_SIZE + nameBytes.length + data.length;
    // Both operands below 2^32 here, so the sum is exact in a double.
    if (bytes.length > MAX_OFFSET || this.offset + localSize > MAX_OFFSET) throw new Error(ZIP_TOO_LARGE);
    const local = new ByteWriter(LOCAL_SIZE + nameBytes.length);
    local.u32le(LOCAL_SIGNATURE);
    this.fields(local, method, crc, data.length, bytes.length, nameBytes.length);
    local.u16le(0); // no extra field
    local.append(nameBytes);
    this.parts.push(local.result(), data);
    const c = this.central;
    c.u32le(CENTRAL_SIGNATURE);
    c.u16le(VERSION);
    this.fields(c, method, crc, data.length, bytes.length, nameBytes.length);
    c.u16le(0); // extra
    c.u16le(0); // comment
    c.u16le(0); // disk
    c.u16le(0); // internal attributes
    c.u32le(0); // external attributes
    c.u32le(this.offset);
    c.append(nameBytes);
    this.offset += localSize;
    this.count++;
  }

  fields(out, method, crc, packedSize, size, nameLength) {
    out.u16le(VERSION);
    out.u16le(UTF8_NAMES);
    out.u16le(method);
    out.u16le(this.time);
    out.u16le(this.date);
    out.u32le(crc);
    out.u32le(packedSize);
    out.u32le(size);
    out.u16le(nameLength);
  }

  // The whole file's bytes.
  finish() {
    const directory = this.central.result();
    if (this.offset + directory.length > MAX_OFFSET) throw new Error(ZIP_TOO_LARGE);
    const end = new ByteWriter(END_SIZE);
    end.u32le(END_SIGNATURE);
    end.u16le(0);
    end.u16le(0);
    end.u16le(this.count);
    end.u16le(this.count);
    end.u32le(directory.length);
    end.u32le(this.offset);
    end.u16le(0);
    return joinBytes([...this.parts, directory, end.result()]);
  }
}
