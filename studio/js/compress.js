// Deflate through the browser's own CompressionStream: "deflate" gives a
// zlib stream (PNG's IDAT), "deflate-raw" a bare one (zip's method 8).
// The bytes go straight into the stream's writable side (WebKit's Blob
// streams fail in a worker of a page opened from file://).
import { joinBytes } from './byte_writer.js';

export async function deflate(bytes, format) {
  const stream = new CompressionStream(format);
  const writer = stream.writable.getWriter();
  const written = writer.write(bytes).then(() => writer.close());
  const reader = stream.readable.getReader();
  const chunks = [];
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
  }
  await written;
  return joinBytes(chunks);
}
