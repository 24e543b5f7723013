// Page pixels as the browser draws them: an index through the palette,
// index 0 fully transparent (it shows the checkerboard beneath); a 16-bit
// picture's RGB opaque.

export function toImageData(width, height, pixels, palette, rgb) {
  const image = new ImageData(width, height);
  const out = image.data;
  const count = width * height;
  if (rgb) {
    for (let i = 0, o = 0; i < count; i++, o += 4) {
      out[o] = pixels[i * 3];
      out[o + 1] = pixels[i * 3 + 1];
      out[o + 2] = pixels[i * 3 + 2];
      out[o + 3] = 255;
    }
    return image;
  }
  const colours = new Uint32Array(256);
  const view = new DataView(colours.buffer);
  for (let k = 1; k < 256; k++)
    view.setUint32(k * 4, (palette[k * 3] << 24) | (palette[k * 3 + 1] << 16) | (palette[k * 3 + 2] << 8) | 255);
  const words = new Uint32Array(out.buffer);
  for (let i = 0; i < count; i++) words[i] = colours[pixels[i]];
  return image;
}

export function drawPixels(canvas, width, height, pixels, palette, rgb) {
  canvas.width = width;
  canvas.height = height;
  canvas.getContext('2d').putImageData(toImageData(width, height, pixels, palette, rgb), 0, 0);
}
