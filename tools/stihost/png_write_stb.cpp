// Writing PNG files through stb on builds without libspng. stb holds the
// whole picture and sizes its buffers with int arithmetic, so a picture
// whose filtered rows pass 2^31 - 1 bytes is refused before anything is
// written. The file itself is written here, so that a short write is seen.
// A failed write leaves the earlier file, if any, as it was.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fresh_file.h"
#include "png_files.h"

// stb's encoder to memory (its own file writer ignores write errors).
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int strideBytes, int width, int height,
                                                int channels, int* length);

bool SavePngRows(const std::string& path, int32_t width, int32_t height, int channels, const PngRowSource& source,
                 std::string* error) {
    if (width < 1 || height < 1 || channels < 1 || channels > 4) {
        *error = "cannot write PNG " + path + ": empty or inconsistent image";
        return false;
    }
    // Each row is stored with one filter byte; both factors are below 2^31.
    const uint64_t filtered = ((uint64_t)width * (uint64_t)channels + 1) * (uint64_t)height;
    if (filtered > (uint64_t)INT32_MAX) {
        *error = "cannot write a " + std::to_string(width) + " x " + std::to_string(height) + " picture as PNG " + path +
                 ": this build writes PNG pictures of at most 2 GiB of pixel rows";
        return false;
    }
    const size_t rowBytes = (size_t)width * (size_t)channels;
    std::vector<uint8_t> samples(rowBytes * (size_t)height);
    for (int32_t y = 0; y < height; ++y) source(y, samples.data() + (size_t)y * rowBytes);
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(samples.data(), (int)rowBytes, width, height, channels, &length);
    if (png == nullptr) {
        *error = "cannot write PNG " + path + ": out of memory";
        return false;
    }
    // Written beside the output and moved over it once whole: a failure
    // (a full disk) keeps the earlier file.
    FreshFile file;
    std::string why;
    if (!CreateFreshBeside(path, &file, &why)) {
        free(png);
        *error = "cannot create PNG " + path + ": " + why;
        return false;
    }
    int code = WriteFresh(&file, png, (size_t)length);
    free(png);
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
