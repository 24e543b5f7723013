// Any PNG through the converter's reader, turned into the host program's
// picture: channels as the file has them, an indexed picture through its
// palette. An index past the palette is refused, naming the file, the
// pixel and the palette's size.
#include <stdio.h>

#include "file_bytes.h"
#include "png_files.h"
#include "png_io.h"
#include "png_read.h"

namespace {

// PNG colour types, and the channels each has before any tRNS.
const uint8_t kGrey = 0, kRgb = 2, kGreyAlpha = 4;

int ChannelsOf(const sticonv::PngImage& png) {
    if (png.indexed) return png.alpha.empty() ? 3 : 4;
    if (png.colourType == kGrey) return png.keyed ? 2 : 1;
    if (png.colourType == kRgb) return png.keyed ? 4 : 3;
    return png.colourType == kGreyAlpha ? 2 : 4;
}

// The width and height an IHDR claims, when the file starts with one.
bool ClaimedSize(const std::vector<uint8_t>& file, uint64_t* width, uint64_t* height) {
    if (file.size() < 24 || file[12] != 'I' || file[13] != 'H' || file[14] != 'D' || file[15] != 'R') return false;
    const auto be32 = [&](size_t at) {
        return (uint64_t)file[at] << 24 | (uint64_t)file[at + 1] << 16 | (uint64_t)file[at + 2] << 8 | file[at + 3];
    };
    *width = be32(16);
    *height = be32(20);
    return true;
}

bool ExpandIndices(const std::string& path, const sticonv::PngImage& png, PngImage* image, std::string* error) {
    const size_t entries = png.palette.size() / 3;
    const size_t channels = (size_t)image->channels;
    for (size_t i = 0; i < png.samples.size(); ++i) {
        const uint8_t index = png.samples[i];
        if (index >= entries) {
            *error = "cannot read PNG " + path + ": pixel at x " + std::to_string(i % png.width) + ", y " +
                     std::to_string(i / png.width) + " has index " + std::to_string(index) +
                     ", past the PNG's palette of " + std::to_string(entries) + " colours";
            return false;
        }
        uint8_t* out = &image->samples[i * channels];
        out[0] = png.palette[3 * (size_t)index];
        out[1] = png.palette[3 * (size_t)index + 1];
        out[2] = png.palette[3 * (size_t)index + 2];
        if (channels == 4) out[3] = index < png.alpha.size() ? png.alpha[index] : 255;
    }
    return true;
}

// Keeps, of each RGBA pixel, the channels the file has: grey is red.
void KeepChannels(const sticonv::PngImage& png, PngImage* image) {
    const size_t channels = (size_t)image->channels;
    static const int kPicks[5][4] = {{}, {0}, {0, 3}, {0, 1, 2}, {0, 1, 2, 3}};
    const size_t count = png.samples.size() / 4;
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < channels; ++c) image->samples[i * channels + c] = png.samples[4 * i + kPicks[channels][c]];
}

}  // namespace

bool LoadAnyPng(const std::string& path, PngImage* image, std::string* error, PngLayout layout) {
    std::vector<uint8_t> file;
    if (!ReadFileBytes(path, &file, error)) return false;
    uint64_t width = 0, height = 0;
    // The header's size is checked before the picture is decoded.
    if (ClaimedSize(file, &width, &height) && !PngSizeFits(path, width, height, error)) return false;
    sticonv::PngImage png;
    std::string why;
    if (!sticonv::read_png(file.data(), file.size(), &png, &why, kLargestPngSide * kLargestPngSide)) {
        *error = "cannot read PNG " + path + ": " + why;
        return false;
    }
    file = std::vector<uint8_t>();
    image->width = (int)png.width;
    image->height = (int)png.height;
    image->channels = ChannelsOf(png);
    image->layout = PngLayout::interleaved;
    image->samples.resize((size_t)png.width * png.height * (size_t)image->channels);
    if (png.indexed) {
        if (!ExpandIndices(path, png, image, error)) return false;
    } else {
        KeepChannels(png, image);
    }
    if (layout == PngLayout::planes) SplitIntoPlanes(image);
    return true;
}
