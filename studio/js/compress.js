// Deflate through the browser's own CompressionStream: "deflate" gives a
// zlib stream (PNG's IDAT), "deflate-raw" a bare one (zip's method 8).

export async function deflate(bytes, format) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream(format));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}
