// The one PNG reader on any bytes: it either refuses with a message or
// gives a picture whose samples fill it exactly; the same bytes read from
// memory and from a file give the same outcome, and a picture read into
// planes is the interleaved one rearranged.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "picture/png_io.h"

namespace {

// Small pictures only, so that each input runs fast and within the
// fuzzer's memory limit.
std::string check_size(uint32_t width, uint32_t height) {
    return (uint64_t)width * height > (1u << 20) ? std::string("larger than this target reads") : std::string();
}

picture::PngRead read(const uint8_t* data, size_t size, const picture::PngReading& reading, bool fromFile,
                      picture::PngImage* image, std::string* error) {
    picture::PngInput input;
    input.data = data;
    input.size = size;
    if (!fromFile) return picture::read_png(input, reading, image, error);
    FILE* file = fmemopen((void*)data, size, "rb");
    if (file == nullptr) abort();
    input = picture::PngInput();
    input.file = file;
    const picture::PngRead result = picture::read_png(input, reading, image, error);
    fclose(file);
    return result;
}

void check_picture(const picture::PngImage& image) {
    if ((size_t)image.width * image.height * (size_t)image.channels != image.samples.size()) abort();
    if (image.indexed != (image.channels == 1 && image.colourType == 3)) abort();
    if (image.indexed && (image.palette.size() % 3 != 0 || image.palette.size() > 768)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;  // fmemopen takes no empty buffer
    picture::PngReading reading;
    reading.checkSize = check_size;
    for (picture::PngSamples samples : {picture::PngSamples::indices_or_rgba, picture::PngSamples::file_channels}) {
        reading.samples = samples;
        reading.layout = picture::PngLayout::interleaved;
        picture::PngImage fromMemory, fromFile;
        std::string memoryError, fileError;
        const picture::PngRead outcome = read(data, size, reading, false, &fromMemory, &memoryError);
        if (read(data, size, reading, true, &fromFile, &fileError) != outcome) abort();
        if (outcome != picture::PngRead::done) {
            if (memoryError.empty()) abort();  // every refusal says why
            continue;
        }
        check_picture(fromMemory);
        if (fromFile.samples != fromMemory.samples) abort();

        reading.layout = picture::PngLayout::planes;
        picture::PngImage planes;
        if (read(data, size, reading, false, &planes, &memoryError) != picture::PngRead::done) abort();
        picture::split_into_planes(&fromMemory);
        if (planes.samples != fromMemory.samples) abort();
    }
    return 0;
}
