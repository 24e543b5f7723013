// Whole pictures in memory written as PNG through the build's writer.
#include <string.h>

#include <new>

#include "picture/png_io.h"

namespace picture {

namespace {

// Writes `format` with rows of `rowBytes` taken from `pixels`, appending
// the file to *png. A shortage of memory is a refusal of the sink, so
// nothing throws through the writer.
bool encode_whole(const PngFormat& format, const uint8_t* pixels, size_t rowBytes, Bytes* png, std::string* error) {
    png->clear();
    const PngRowSource rows = [&](uint32_t y, uint8_t* row) { memcpy(row, pixels + rowBytes * y, rowBytes); };
    bool shortOfMemory = false;
    const PngSink sink = [&](const uint8_t* bytes, size_t size) {
        try {
            png->insert(png->end(), bytes, bytes + size);
        } catch (const std::bad_alloc&) {
            shortOfMemory = true;
            return false;
        }
        return true;
    };
    if (write_png(format, rows, sink, error)) return true;
    if (shortOfMemory) *error = "out of memory";
    return false;
}

}  // namespace

bool encode_indexed_png(const uint8_t* indices, uint32_t width, uint32_t height, const uint8_t* palette, Bytes* png,
                        std::string* error) {
    PngFormat format;
    format.width = width;
    format.height = height;
    format.channels = 1;
    format.palette = palette;
    return encode_whole(format, indices, width, png, error);
}

bool encode_rgb_png(const uint8_t* rgb, uint32_t width, uint32_t height, Bytes* png, std::string* error) {
    return encode_png_samples(rgb, width, height, 3, png, error);
}

bool encode_png_samples(const uint8_t* samples, uint32_t width, uint32_t height, int channels, Bytes* png,
                        std::string* error) {
    if (channels < 1 || channels > 4) {
        *error = "cannot encode PNG: " + std::to_string(channels) + " channels";
        return false;
    }
    PngFormat format;
    format.width = width;
    format.height = height;
    format.channels = channels;
    // Each factor below 2^32: fits a 64-bit size_t.
    return encode_whole(format, samples, (size_t)width * (size_t)channels, png, error);
}

}  // namespace picture
