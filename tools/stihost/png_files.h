// PNG files the host program reads and writes: the documents it opens
// and saves through the module.
#ifndef STIHOST_PNG_FILES_H
#define STIHOST_PNG_FILES_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

// How a picture's samples lie: side by side per pixel (R, G, B, R, ...), or
// one plane per channel (every R, then every G, ...) as a document holds
// them.
enum class PngLayout { interleaved, planes };

// PNG pictures: 8-bit samples, 1 to 4 channels (gray, gray and alpha, RGB,
// RGBA).
struct PngImage {
    int width = 0;
    int height = 0;
    int channels = 0;
    PngLayout layout = PngLayout::interleaved;
    std::vector<uint8_t> samples;
};
bool LoadPng(const std::string& path, PngImage* image, std::string* error,
             PngLayout layout = PngLayout::interleaved);
// Rearranges an interleaved picture into planes.
void SplitIntoPlanes(PngImage* image);
// Writes an interleaved picture.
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
