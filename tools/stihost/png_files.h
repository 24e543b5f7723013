// PNG files the host program reads and writes: the documents it opens and
// saves through the module, through the picture-file layer
// (picture/png_io.h) on both builds.
#ifndef STIHOST_PNG_FILES_H
#define STIHOST_PNG_FILES_H

#include <stdint.h>

#include <functional>
#include <string>

#include "picture/png_io.h"

using picture::PngImage;
using picture::PngLayout;

// Reads any PNG as 8-bit samples of 1 to 4 channels as the file has them
// (grey, grey and alpha, RGB, RGBA; a tRNS colour key adds alpha, an
// indexed picture becomes RGB, or RGBA with a tRNS, through its palette),
// laid out as asked. 16-bit samples are cut to their high byte natively;
// the Windows build refuses them by name. A PNG larger than 30000 x 30000
// is refused, naming its size, before anything is allocated for it; a
// pixel whose index lies past the PLTE is refused, naming the pixel.
bool LoadPng(const std::string& path, PngImage* image, std::string* error,
             PngLayout layout = PngLayout::interleaved);
// Rearranges an interleaved picture into planes.
void SplitIntoPlanes(PngImage* image);
// Writes an interleaved picture.
bool SavePng(const std::string& path, const PngImage& image, std::string* error);

// Fills row `y` (width x channels samples) of a PNG being written.
using PngRowSource = std::function<void(int32_t y, uint8_t* row)>;
// Writes a PNG row by row, asking `source` for each row in order. Where
// the build cannot write a picture that large (the Windows Imaging
// Component, past 4 GiB of pixels), it is refused, with its size, before
// any row is asked for or any file made. The file is written beside the
// output and moved over it once whole, so a failed write (a full disk)
// keeps the earlier file and says the system's reason.
bool SavePngRows(const std::string& path, int32_t width, int32_t height, int channels, const PngRowSource& source,
                 std::string* error);

#endif
