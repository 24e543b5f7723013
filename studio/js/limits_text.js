// The limits sticonv applies (from the core), in words for the page.

const format = (value) => value.toLocaleString('en-US');

// The largest side of a new picture: what stihost save and the palette
// library take. '' for a picture of width x height that may be made into
// a file; else the refusal in stihost's words, `what` naming the picture
// ("the PNG FLAME.png").
const NEW_PICTURE_SIDE = 30000;

export function checkNewPictureSize(what, width, height) {
  if (width <= NEW_PICTURE_SIDE && height <= NEW_PICTURE_SIDE) return '';
  return `${what} is ${width} x ${height} pixels, larger than ${NEW_PICTURE_SIDE} x ${NEW_PICTURE_SIDE}, the most an STI page can hold`;
}

export function describeLimits(limits) {
  const side = Math.sqrt(limits.pagePixels);
  return `Limits, as sticonv's: files up to ${format(limits.fileSize)} bytes (and what this browser's memory holds), ` +
    `pages up to ${format(limits.pageSide)} pixels on a side and ${format(limits.pagePixels)} pixels ` +
    `(${side} x ${side}); GIFs and sheets up to ${format(limits.canvasSide)} pixels on a side, ` +
    `sheets up to ${format(limits.sheetPixels)} pixels, ${format(limits.shownPixels)} pixels of pages shown in all. ` +
    'Anything larger is refused with a message.';
}
