// The host program's PNG files through the picture-file layer: its size
// limit and its messages, and the new file beside the output.
#include "png_files.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "fresh_file.h"

namespace {

// The largest side of a picture the host program reads: an STI page's.
const uint32_t kLargestPngSide = 30000;

// Empty when a PNG's header claims a picture an STI page can hold; else
// the refusal, naming the size.
std::string CheckPngSize(const std::string& path, uint32_t width, uint32_t height) {
    if (width <= kLargestPngSide && height <= kLargestPngSide) return std::string();
    return "the PNG " + path + " is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, larger than 30000 x 30000, the most an STI page can hold";
}

// Where the writer's bytes go: a new file beside the output, made at the
// first byte, so that a picture refused before any byte makes none.
struct FreshOutput {
    const std::string& target;
    FreshFile file;
    bool made = false;
    std::string makeError;  // why the file could not be made
    int code = 0;           // the system's code of the first failed write
    bool Take(const uint8_t* bytes, size_t size) {
        if (!made && !CreateFreshBeside(target, &file, &makeError)) return false;
        made = true;
        code = WriteFresh(&file, bytes, size);
        return code == 0;
    }
};

}  // namespace

bool LoadPng(const std::string& path, PngImage* image, std::string* error, PngLayout layout) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot read PNG " + path + ": " + strerror(errno);
        return false;
    }
    picture::PngReading reading;
    reading.samples = picture::PngSamples::file_channels;
    reading.layout = layout;
    reading.highBytesOf16Bit = true;
    // As an editor opens a picture: once the last row is in, what follows
    // is not read.
    reading.toTheEnd = false;
    reading.checkSize = [&path](uint32_t width, uint32_t height) { return CheckPngSize(path, width, height); };
    picture::PngInput input;
    input.file = file;
    std::string why;
    const picture::PngRead read = picture::read_png(input, reading, image, &why);
    fclose(file);
    if (read == picture::PngRead::done) return true;
    *error = read == picture::PngRead::refused_size ? why : "cannot read PNG " + path + ": " + why;
    return false;
}

void SplitIntoPlanes(PngImage* image) { picture::split_into_planes(image); }

bool SavePng(const std::string& path, const PngImage& image, std::string* error) {
    const bool usable = image.layout == PngLayout::interleaved && image.width > 0 && image.height > 0 &&
                        image.width <= INT32_MAX && image.height <= INT32_MAX && image.channels >= 1 &&
                        image.channels <= 4 &&
                        image.samples.size() == (size_t)image.width * image.height * (size_t)image.channels;
    if (!usable) {
        *error = "cannot write PNG " + path + ": empty or inconsistent image";
        return false;
    }
    const size_t rowBytes = (size_t)image.width * (size_t)image.channels;
    return SavePngRows(
        path, (int32_t)image.width, (int32_t)image.height, image.channels,
        [&](int32_t y, uint8_t* row) { memcpy(row, image.samples.data() + (size_t)y * rowBytes, rowBytes); }, error);
}

bool SavePngRows(const std::string& path, int32_t width, int32_t height, int channels, const PngRowSource& source,
                 std::string* error) {
    if (width < 1 || height < 1 || channels < 1 || channels > 4) {
        *error = "cannot write PNG " + path + ": empty or inconsistent image";
        return false;
    }
    picture::PngFormat format;
    format.width = (uint32_t)width;
    format.height = (uint32_t)height;
    format.channels = channels;
    // One filter, not the adaptive choice of five: a fifth of the filtering
    // work on the largest pages, and sprite rows compress well after it.
    format.filter = picture::PngFilter::up;
    FreshOutput output{path};
    std::string why;
    const bool encoded = picture::write_png(
        format, [&](uint32_t y, uint8_t* row) { source((int32_t)y, row); },
        [&](const uint8_t* bytes, size_t size) { return output.Take(bytes, size); }, &why);
    int code = output.code;
    if (output.made) {
        const int closed = CloseFresh(&output.file);
        if (code == 0) code = closed;
        if (encoded && code == 0) code = MoveOver(output.file.path, path);
        // The new file goes before any message is built.
        if (!encoded || code != 0) remove(output.file.path.c_str());
    }
    if (encoded && code == 0) return true;
    if (!output.makeError.empty())
        *error = "cannot create PNG " + path + ": " + output.makeError;
    else
        *error = "cannot write PNG " + path + ": " + (code != 0 ? SystemErrorText(code) : why);
    return false;
}
