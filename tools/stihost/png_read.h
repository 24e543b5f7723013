// What the PNG readers (png_read_spng.cpp natively, png_read_stb.cpp
// elsewhere) share.
#ifndef STIHOST_PNG_READ_H
#define STIHOST_PNG_READ_H

#include <stdint.h>

#include <string>

#include "png_files.h"

// The largest side of a picture the host program reads: an STI page's.
const uint64_t kLargestPngSide = 30000;

// False, with a message naming the size, when a PNG's header claims a
// picture larger than an STI page can be: checked before any allocation.
bool PngSizeFits(const std::string& path, uint64_t width, uint64_t height, std::string* error);

#endif
