// PNG files the host program reads and writes: the documents it opens
// and saves through the module.
#ifndef STIHOST_PNG_FILES_H
#define STIHOST_PNG_FILES_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

// PNG pictures: 8-bit samples, interleaved, 1 to 4 channels (gray, gray
// and alpha, RGB, RGBA). Read through stb.
struct PngImage {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> samples;
};
bool LoadPng(const std::string& path, PngImage* image, std::string* error);
bool SavePng(const std::string& path, const PngImage& image, std::string* error);

// Fills row `y` (width x channels samples) of a PNG being written.
using PngRowSource = std::function<void(int32_t y, uint8_t* row)>;
// Writes a PNG row by row, asking `source` for each row in order. Where
// the build writes through stb (no libspng), a picture whose rows pass
// 2 GiB is refused, with a message naming its size, before anything is
// written. A failed write leaves no file behind.
bool SavePngRows(const std::string& path, int32_t width, int32_t height, int channels, const PngRowSource& source,
                 std::string* error);

#endif
