// The size check of every PNG read, the split of a picture into
// planes, and writing a whole picture through the row writer of this build
// (png_write_*.cpp).
#include <string.h>

#include "png_files.h"
#include "png_read.h"

// Each side is checked by itself and 30000 is still accepted, so a picture that passes has at most
// 900 million pixels.
bool PngSizeFits(const std::string& path, uint64_t width, uint64_t height, std::string* error) {
    if (width <= kLargestPngSide && height <= kLargestPngSide) return true;
    *error = "the PNG " + path + " is " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels, larger than 30000 x 30000, the most an STI page can hold";
    return false;
}

void SplitIntoPlanes(PngImage* image) {
    // A picture already in planes is left alone; splitting it again would scramble it.
    if (image->layout == PngLayout::planes) return;
    const size_t count = (size_t)image->width * (size_t)image->height;
    const size_t channels = (size_t)image->channels;
    std::vector<uint8_t> planes(image->samples.size());
    // For two RGB pixels, R0 G0 B0 R1 G1 B1 becomes R0 R1 G0 G1 B0 B1: R1 moves from 1 * 3 + 0 = 3
    // to 0 * 2 + 1 = 1.
    for (size_t c = 0; c < channels; ++c)
        for (size_t i = 0; i < count; ++i) planes[c * count + i] = image->samples[i * channels + c];
    image->samples.swap(planes);
    image->layout = PngLayout::planes;
}

bool SavePng(const std::string& path, const PngImage& image, std::string* error) {
    // The exact sample count keeps the row copies below inside `samples`: the last row ends where
    // the vector does.
    const bool usable = image.layout == PngLayout::interleaved && image.width > 0 && image.height > 0 &&
                        image.channels >= 1 && image.channels <= 4 &&
                        image.samples.size() == (size_t)image.width * image.height * image.channels;
    if (!usable) {
        *error = "cannot write PNG " + path + ": empty or inconsistent image";
        return false;
    }
    const size_t rowBytes = (size_t)image.width * (size_t)image.channels;
    // The row source captures `image` and `rowBytes` by reference, so it must not be kept or
    // called after this function returns.
    return SavePngRows(
        path, image.width, image.height, image.channels,
        [&](int32_t y, uint8_t* row) { memcpy(row, image.samples.data() + (size_t)y * rowBytes, rowBytes); }, error);
}
