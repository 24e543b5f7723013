// The PNG reader every build has: stb's, which expands any kind of PNG to
// 8-bit samples (1 to 4 channels as the file has them, a palette to RGB or
// RGBA), laid out as asked. LoadPng (png_files.h) uses it for what the
// build does not read faster.
#ifndef STIHOST_PNG_READ_H
#define STIHOST_PNG_READ_H

#include <string>

#include "png_files.h"

bool LoadPngWithStb(const std::string& path, PngImage* image, std::string* error, PngLayout layout);

#endif
