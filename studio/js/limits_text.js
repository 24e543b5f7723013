// The limits sticonv applies (from the core), in words for the page.

const format = (value) => value.toLocaleString('en-US');

export function describeLimits(limits) {
  const side = Math.sqrt(limits.pagePixels);
  return `Limits, as sticonv's: files up to ${format(limits.fileSize)} bytes (and what this browser's memory holds), ` +
    `pages up to ${format(limits.pageSide)} pixels on a side and ${format(limits.pagePixels)} pixels ` +
    `(${side} x ${side}); GIFs and sheets up to ${format(limits.canvasSide)} pixels on a side, ` +
    `sheets up to ${format(limits.sheetPixels)} pixels, ${format(limits.shownPixels)} pixels of pages shown in all. ` +
    'Anything larger is refused with a message.';
}
