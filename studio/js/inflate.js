// Inflating through the browser's own DecompressionStream: "deflate" for a
// zlib stream (PNG's image data), "deflate-raw" for a bare one (zip's
// method 8), up to the number of bytes the caller needs.
//
// A decoder that stops once it has what it needs (sticonv's PNG reader
// does, at the last row) never sees what follows: a missing or wrong
// checksum at the stream's end, bytes after it, a stream cut short after
// the last row. The browser's stream fails on each of those, and when it
// fails it drops the output it had made from the same write. So the input
// goes in pieces, each piece's output read before the next goes in; when a
// piece fails before enough is out, the inflate starts again and feeds that
// piece in smaller pieces, down to single bytes, so that every byte the
// stream could give before its fault is given.
//
// The output grows with what the stream gives, never to `wanted` from the
// caller's claim alone, so a small input claiming a huge output costs
// memory in proportion to what it holds.

const PIECE = 1 << 16; // the first pieces; a failing one is fed again in pieces 256 times smaller
const FIRST_OUTPUT = 1 << 20;

// How an inflate ended: with `wanted` bytes out ('whole'; what follows was
// not read), the stream's own end before that ('stream-end'), the input's
// end inside the stream ('input-end'), or a fault in the data ('damaged').
export const INFLATE_WHOLE = 'whole';
export const INFLATE_STREAM_END = 'stream-end';
export const INFLATE_INPUT_END = 'input-end';
export const INFLATE_DAMAGED = 'damaged';

class Output {
  constructor(wanted) {
    this.wanted = wanted;
    this.bytes = new Uint8Array(Math.min(wanted, FIRST_OUTPUT));
    this.length = 0;
  }

  get full() {
    return this.length >= this.wanted;
  }

  take(chunk) {
    const count = Math.min(chunk.length, this.wanted - this.length);
    if (this.length + count > this.bytes.length) {
      let capacity = this.bytes.length * 2;
      while (capacity < this.length + count) capacity *= 2;
      const larger = new Uint8Array(Math.min(capacity, this.wanted));
      larger.set(this.bytes.subarray(0, this.length));
      this.bytes = larger;
    }
    this.bytes.set(chunk.subarray(0, count), this.length);
    this.length += count;
  }
}

// Resolves once every task queued before it has run: a message to itself,
// which, unlike a timer, no browser delays when many follow each other.
function nextTask() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

// One inflate of `data`, each write's size from `pieceAt(offset)`.
// Gives {output, end, failedAt, failedSize}.
async function attempt(data, format, wanted, pieceAt) {
  const stream = new DecompressionStream(format);
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  const output = new Output(wanted);
  let readEnd = null; // set by the reading loop when it stops
  const reading = (async () => {
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) return (readEnd = INFLATE_STREAM_END);
        output.take(value);
        if (output.full) {
          readEnd = INFLATE_WHOLE;
          reader.cancel().catch(() => {});
          return readEnd;
        }
      }
    } catch {
      return (readEnd = INFLATE_DAMAGED);
    }
  })();
  let failedAt = -1;
  let failedSize = 0;
  for (let at = 0; at < data.length && readEnd === null; ) {
    const size = Math.min(pieceAt(at), data.length - at);
    try {
      await writer.write(data.subarray(at, at + size));
    } catch {
      if (readEnd !== INFLATE_WHOLE) {
        failedAt = at;
        failedSize = size;
      }
      break;
    }
    at += size;
  }
  if (readEnd === null && failedAt < 0) {
    // Every piece went in: its output is read before the end is judged,
    // since a stream that fails at its end drops what is still unread.
    await nextTask();
    if (readEnd === null) {
      const closing = writer.close().then(() => true, () => false);
      const closed = await closing;
      const end = await reading;
      if (end === INFLATE_DAMAGED || !closed) return { output, end: INFLATE_INPUT_END, failedAt, failedSize };
      return { output, end, failedAt, failedSize };
    }
  }
  const end = await reading;
  if (end !== INFLATE_WHOLE) writer.abort().catch(() => {});
  return { output, end, failedAt, failedSize };
}

// Inflates `data` (a Uint8Array) until `wanted` bytes are out or the
// stream ends or fails; gives {bytes, end} with `bytes` what came out
// (at most `wanted`) and `end` one of the INFLATE_ values.
export async function inflateUpTo(data, format, wanted) {
  if (wanted === 0) return { bytes: new Uint8Array(0), end: INFLATE_WHOLE };
  const finer = []; // [from, to, size]: where pieces are smaller than PIECE
  const pieceAt = (offset) => {
    let size = PIECE;
    for (const [from, to, smaller] of finer) if (offset >= from && offset < to) size = Math.min(size, smaller);
    return size;
  };
  for (;;) {
    const { output, end, failedAt, failedSize } = await attempt(data, format, wanted, pieceAt);
    if (end !== INFLATE_DAMAGED || failedAt < 0 || failedSize <= 1)
      return { bytes: output.bytes.subarray(0, output.length), end };
    finer.push([failedAt, failedAt + failedSize, Math.max(1, failedSize >> 8)]);
  }
}

// Inflates all of `data`, which must give `size` bytes exactly and end
// there (a zip entry); null when it does not.
export async function inflateExactly(data, format, size) {
  const { bytes, end } = await inflateUpTo(data, format, size + 1);
  return end === INFLATE_STREAM_END && bytes.length === size ? bytes : null;
}
