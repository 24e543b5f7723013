// Writing PNG files on builds without libspng (Windows): the rows are
// gathered and encoded by the converter's writer (the Windows Imaging
// Component, which takes at most 4 GiB of rows: 30000 x 30000 pixels of
// four channels fit), then written to a new file beside the output here, so
// that a short write is seen and a failed write leaves the earlier file.
#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "fresh_file.h"
#include "png_files.h"
#include "png_io.h"

bool SavePngRows(const std::string& path, int32_t width, int32_t height, int channels, const PngRowSource& source,
                 std::string* error) {
    if (width < 1 || height < 1 || channels < 1 || channels > 4) {
        *error = "cannot write PNG " + path + ": empty or inconsistent image";
        return false;
    }
    // The encoder takes one buffer of at most 2^32 - 1 bytes (four bytes a
    // pixel at most, as grey and alpha goes as RGBA).
    const uint64_t encoded = (uint64_t)width * (uint64_t)height * (channels == 3 ? 3u : channels == 1 ? 1u : 4u);
    if (encoded > UINT32_MAX) {
        *error = "cannot write a " + std::to_string(width) + " x " + std::to_string(height) + " picture as PNG " + path +
                 ": this build writes PNG pictures of at most 4 GiB of pixels";
        return false;
    }
    const size_t rowBytes = (size_t)width * (size_t)channels;
    std::vector<uint8_t> samples(rowBytes * (size_t)height);
    for (int32_t y = 0; y < height; ++y) source(y, samples.data() + (size_t)y * rowBytes);
    sticonv::Bytes png;
    std::string why;
    if (!sticonv::encode_png_samples(samples.data(), (uint32_t)width, (uint32_t)height, channels, &png, &why)) {
        *error = "cannot write PNG " + path + ": " + why;
        return false;
    }
    samples = std::vector<uint8_t>();
    // Written beside the output and moved over it once whole: a failure
    // (a full disk) keeps the earlier file.
    FreshFile file;
    if (!CreateFreshBeside(path, &file, &why)) {
        *error = "cannot create PNG " + path + ": " + why;
        return false;
    }
    int code = WriteFresh(&file, png.data(), png.size());
    const int closed = CloseFresh(&file);
    if (code == 0) code = closed;
    if (code == 0) code = MoveOver(file.path, path);
    if (code != 0) {
        // The new file goes before any message is built.
        remove(file.path.c_str());
        *error = "cannot write PNG " + path + ": " + SystemErrorText(code);
        return false;
    }
    return true;
}
