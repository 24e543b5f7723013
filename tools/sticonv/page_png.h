// The converter's PNG pictures, through the picture-file layer
// (picture/png_io.h): export writes indexed and RGB pages, import reads
// every kind of PNG of 8 bits per sample or fewer exactly.
#ifndef STICONV_PAGE_PNG_H
#define STICONV_PAGE_PNG_H

#include <stdint.h>

#include <string>

#include "file_io.h"
#include "page_limits.h"
#include "picture/png_io.h"

namespace sticonv {

using picture::encode_indexed_png;
using picture::encode_rgb_png;
using picture::PngImage;

// Reads a PNG as import takes it: an indexed PNG as its indices, palette
// and tRNS, any other kind as RGBA with its tRNS applied. Refuses (with the
// reason in *error) anything that is not a PNG, a damaged file, 16-bit
// samples, which cannot map exactly to the palette, and pictures larger
// than a page (page_limits.h; `maxPixels` for a reader with a limit of its
// own).
bool read_png(const uint8_t* data, size_t size, PngImage* image, std::string* error,
              uint64_t maxPixels = kMaxPagePixels);

}  // namespace sticonv

#endif
