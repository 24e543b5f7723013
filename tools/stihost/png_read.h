// What the PNG readers share: png_read_spng.cpp natively (every PNG through
// libspng, a row at a time), png_read_wic.cpp on Windows (the converter's
// reader, the Windows Imaging Component, through LoadAnyPng).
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

// Any PNG of 8 bits or fewer a sample through the converter's reader: the
// picture becomes 8-bit samples of 1 to 4 channels as the file has them
// (grey, grey and alpha, RGB, RGBA; a tRNS colour key adds alpha, an
// indexed picture becomes RGB, or RGBA with a tRNS), laid out as asked.
bool LoadAnyPng(const std::string& path, PngImage* image, std::string* error, PngLayout layout);

#endif
