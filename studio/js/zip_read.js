// Reading zip files: the central directory at the end, then each file's
// local header and data, stored (method 0) or deflated (method 8, inflated
// through the browser's DecompressionStream), each checked against its
// CRC-32. What Info-ZIP's zip, Python's zipfile, bsdtar and this page
// write. Not read, each refused with a message that says why: zip64
// (more than 65,535 files or 4 GiB), encryption, other methods, archives
// split over several disks. Nothing is inflated before the whole
// directory is judged and the sizes it claims are known to fit.
import { crc32 } from './crc32.js';
import { inflateExactly } from './inflate.js';
import {
  CENTRAL_SIGNATURE, CENTRAL_SIZE, DEFLATED, END_SIGNATURE, END_SIZE, LOCAL_SIGNATURE, LOCAL_SIZE, STORED, UTF8_NAMES,
} from './zip_format.js';

const ZIP64_LOCATOR_SIGNATURE = 0x07064b50;
const LARGEST_COMMENT = 0xffff;
const ZIP64_MARK = 0xffffffff;
const ZIP64_EXTRA = 0x0001;
const UNICODE_PATH_EXTRA = 0x7075; // Info-ZIP's UTF-8 name beside a name in another encoding
const ENCRYPTED = 0x0001;
const STRONG_ENCRYPTION = 0x0040;
const AES = 99;
// The most the files of one zip may inflate to together: what a zip
// without zip64 can describe for one file, and more than a page holds at once.
export const ZIP_LARGEST_CONTENT = 0xffffffff;

// IBM PC code page 437, bytes 128 to 255: the names of zips that do not
// say their names are UTF-8.
const CP437_HIGH =
  'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
  '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

export class ZipError extends Error {}

const u16 = (bytes, at) => bytes[at] | (bytes[at + 1] << 8);
const u32 = (bytes, at) => (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;

function findEnd(bytes) {
  const lowest = Math.max(0, bytes.length - END_SIZE - LARGEST_COMMENT);
  for (let at = bytes.length - END_SIZE; at >= lowest; at--)
    if (u32(bytes, at) === END_SIGNATURE && at + END_SIZE + u16(bytes, at + 20) === bytes.length) return at;
  for (let at = bytes.length - END_SIZE; at >= lowest; at--) if (u32(bytes, at) === END_SIGNATURE) return at;
  return -1;
}

// The extra field `id` of an entry's extra block, or null.
function extraField(extra, id) {
  for (let at = 0; extra.length - at >= 4; ) {
    const size = u16(extra, at + 2);
    if (extra.length - at - 4 < size) return null;
    if (u16(extra, at) === id) return extra.subarray(at + 4, at + 4 + size);
    at += 4 + size;
  }
  return null;
}

function decodeName(raw, flags, extra) {
  const utf8 = new TextDecoder('utf-8', { fatal: true });
  if (flags & UTF8_NAMES) return utf8.decode(raw);
  const unicode = extraField(extra, UNICODE_PATH_EXTRA);
  if (unicode && unicode.length > 5 && unicode[0] === 1 && u32(unicode, 1) === crc32(raw)) return utf8.decode(unicode.subarray(5));
  try {
    return utf8.decode(raw);
  } catch {
    let name = '';
    for (const b of raw) name += b < 128 ? String.fromCharCode(b) : CP437_HIGH[b - 128];
    return name;
  }
}

// Refuses a name that would leave the zip's folder, or that names no file.
function checkPath(zipName, path) {
  const parts = path.split('/');
  if (path.startsWith('/') || /^[A-Za-z]:/.test(path) || parts.some((part) => part === '.' || part === '..'))
    throw new ZipError(`${zipName}: ${path} is a path that leaves the zip's folder; the page reads no such zip`);
  if (parts.some((part) => part === '')) throw new ZipError(`${zipName}: ${path} has an empty part in its path`);
}

// The directory's entries: {path, method, crc, packedSize, size, offset,
// isFolder}, every one judged before any is read.
function readDirectory(bytes, zipName) {
  const end = findEnd(bytes);
  if (end < 0) throw new ZipError(`${zipName}: not a zip file (it has no end of central directory)`);
  if (end >= 20 && u32(bytes, end - 20) === ZIP64_LOCATOR_SIGNATURE)
    throw new ZipError(`${zipName}: a zip64 archive, which the page does not read; zip the folder without zip64`);
  const disk = u16(bytes, end + 4), directoryDisk = u16(bytes, end + 6);
  const count = u16(bytes, end + 10), directorySize = u32(bytes, end + 12), directoryAt = u32(bytes, end + 16);
  if (count === 0xffff || directorySize === ZIP64_MARK || directoryAt === ZIP64_MARK)
    throw new ZipError(`${zipName}: a zip64 archive, which the page does not read; zip the folder without zip64`);
  if (disk !== 0 || directoryDisk !== 0 || u16(bytes, end + 8) !== count)
    throw new ZipError(`${zipName}: a zip split over several disks, which the page does not read`);
  if (directoryAt > end || directorySize > end - directoryAt)
    throw new ZipError(`${zipName}: damaged: its central directory lies outside the file`);
  const entries = [];
  const seen = new Set();
  let total = 0;
  for (let i = 0, at = directoryAt; i < count; i++) {
    if (end - at < CENTRAL_SIZE || u32(bytes, at) !== CENTRAL_SIGNATURE)
      throw new ZipError(`${zipName}: damaged: its central directory ends after ${i} of its ${count} entries`);
    const flags = u16(bytes, at + 8), method = u16(bytes, at + 10);
    const nameLength = u16(bytes, at + 28), extraLength = u16(bytes, at + 30), commentLength = u16(bytes, at + 32);
    if (end - at - CENTRAL_SIZE < nameLength + extraLength + commentLength)
      throw new ZipError(`${zipName}: damaged: its central directory ends inside entry ${i}`);
    const raw = bytes.subarray(at + CENTRAL_SIZE, at + CENTRAL_SIZE + nameLength);
    const extra = bytes.subarray(at + CENTRAL_SIZE + nameLength, at + CENTRAL_SIZE + nameLength + extraLength);
    let path;
    try {
      path = decodeName(raw, flags, extra);
    } catch {
      throw new ZipError(`${zipName}: entry ${i} has a name that is not UTF-8, though the zip says it is`);
    }
    const entry = {
      path, method, flags, crc: u32(bytes, at + 16), packedSize: u32(bytes, at + 20), size: u32(bytes, at + 24),
      offset: u32(bytes, at + 42), isFolder: path.endsWith('/'),
    };
    if (entry.packedSize === ZIP64_MARK || entry.size === ZIP64_MARK || entry.offset === ZIP64_MARK || extraField(extra, ZIP64_EXTRA))
      throw new ZipError(`${zipName}: ${path} is stored with zip64, which the page does not read; zip the folder without zip64`);
    if (flags & (ENCRYPTED | STRONG_ENCRYPTION) || method === AES)
      throw new ZipError(`${zipName}: ${path} is encrypted, which the page does not read; zip the folder without a password`);
    if (method !== STORED && method !== DEFLATED)
      throw new ZipError(`${zipName}: ${path} is compressed with method ${method}, which the page does not read (only stored and deflated files)`);
    const filePath = entry.isFolder ? path.slice(0, -1) : path;
    checkPath(zipName, filePath);
    if (!entry.isFolder) {
      if (seen.has(filePath)) throw new ZipError(`${zipName}: it holds ${filePath} twice`);
      seen.add(filePath);
      // Each size below 2^32, so the sum is exact in a double.
      total += entry.size;
      if (total > ZIP_LARGEST_CONTENT)
        throw new ZipError(`${zipName}: its files inflate to more than ${ZIP_LARGEST_CONTENT} bytes in all, more than the page reads at once`);
    }
    entries.push(entry);
    at += CENTRAL_SIZE + nameLength + extraLength + commentLength;
  }
  return entries;
}

async function readEntry(bytes, zipName, entry) {
  const at = entry.offset;
  if (bytes.length - at < LOCAL_SIZE || u32(bytes, at) !== LOCAL_SIGNATURE)
    throw new ZipError(`${zipName}: ${entry.path} is damaged: its local header is missing`);
  const dataAt = at + LOCAL_SIZE + u16(bytes, at + 26) + u16(bytes, at + 28);
  if (dataAt > bytes.length || entry.packedSize > bytes.length - dataAt)
    throw new ZipError(`${zipName}: ${entry.path} is damaged: its data runs past the end of the zip`);
  const packed = bytes.subarray(dataAt, dataAt + entry.packedSize);
  const data = entry.method === STORED
    ? (packed.length === entry.size ? packed.slice() : null)
    : await inflateExactly(packed, 'deflate-raw', entry.size);
  if (data === null)
    throw new ZipError(`${zipName}: ${entry.path} is damaged: its data does not inflate to its ${entry.size} bytes`);
  if (crc32(data) !== entry.crc) throw new ZipError(`${zipName}: ${entry.path} is damaged: its CRC-32 does not match`);
  return data;
}

// The files of the zip `bytes` (a Uint8Array) named `zipName` in messages,
// in the directory's order, as [{path, bytes}] ('/' between the parts of
// a path; folders leave no entry). `onFile(done, total)` sees each read.
export async function readZip(bytes, zipName, onFile = () => {}) {
  const entries = readDirectory(bytes, zipName).filter((entry) => !entry.isFolder);
  const files = [];
  for (const entry of entries) {
    files.push({ path: entry.path, bytes: await readEntry(bytes, zipName, entry) });
    onFile(files.length, entries.length);
  }
  return files;
}
