// Builds without libspng read every PNG through stb, which expands any kind
// of PNG to 8-bit samples (1 to 4 channels as the file has them, a palette
// to RGB or RGBA). The header's size is checked before stb allocates the
// picture, and an index past a short PLTE is refused by its pixel.
#include <stb_image.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "file_bytes.h"
#include "png_files.h"
#include "png_read.h"
#include "png_short_plte.h"

namespace {

// The size a PNG's IHDR claims; false when the bytes do not start so.
bool HeaderSize(const std::vector<uint8_t>& png, uint64_t* width, uint64_t* height) {
    static const uint8_t kStart[16] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    if (png.size() < 24 || memcmp(png.data(), kStart, sizeof kStart) != 0) return false;
    const uint8_t* p = png.data() + 16;
    *width = (uint64_t)p[0] << 24 | (uint64_t)p[1] << 16 | (uint64_t)p[2] << 8 | p[3];
    *height = (uint64_t)p[4] << 24 | (uint64_t)p[5] << 16 | (uint64_t)p[6] << 8 | p[7];
    return true;
}

// A pixel of an added entry's colour (png_short_plte.h): its index lies
// past the PLTE. False, with a message naming the first such pixel.
bool CheckIndices(const std::string& path, const unsigned char* samples, int width, int height, int channels,
                  const AddedEntries& added, std::string* error) {
    const size_t count = (size_t)width * (size_t)height;
    for (size_t i = 0; i < count; ++i) {
        const int index = AddedIndex(added, samples + i * (size_t)channels);
        if (index < 0) continue;
        *error = "cannot read PNG " + path + ": pixel at x " + std::to_string(i % (size_t)width) + ", y " +
                 std::to_string(i / (size_t)width) + " has index " + std::to_string(index) +
                 ", past the PNG's palette of " + std::to_string(added.plteEntries) + " colours";
        return false;
    }
    return true;
}

bool LoadPngWithStb(const std::string& path, PngImage* image, std::string* error, PngLayout layout) {
    std::vector<uint8_t> bytes, padded;
    if (!ReadFileBytes(path, &bytes, error)) return false;
    // The header's size is checked before stb allocates the picture (stb
    // refuses some sizes itself, without naming them).
    uint64_t claimedWidth = 0, claimedHeight = 0;
    if (HeaderSize(bytes, &claimedWidth, &claimedHeight) && !PngSizeFits(path, claimedWidth, claimedHeight, error))
        return false;
    int width = 0, height = 0, channels = 0;
    // stb would read indices past a short PLTE from palette memory it never
    // set: the PLTE is padded with colours of their own, found afterwards.
    AddedEntries added;
    const bool shortPlte = PadShortPlte(bytes, &padded, &added);
    if (shortPlte) bytes.swap(padded);
    if (bytes.size() > (size_t)INT32_MAX) {
        *error = "cannot read PNG " + path + ": the file is larger than 2 GiB";
        return false;
    }
    unsigned char* samples = stbi_load_from_memory(bytes.data(), (int)bytes.size(), &width, &height, &channels, 0);
    if (samples == nullptr) {
        const char* why = stbi_failure_reason();
        *error = "cannot read PNG " + path + ": " + (why ? why : "unknown error");
        return false;
    }
    if (shortPlte && (channels < 3 || !CheckIndices(path, samples, width, height, channels, added, error))) {
        if (channels < 3) *error = "cannot read PNG " + path + ": its palette did not expand to colours";
        stbi_image_free(samples);
        return false;
    }
    image->width = width;
    image->height = height;
    image->channels = channels;
    image->layout = PngLayout::interleaved;
    image->samples.assign(samples, samples + (size_t)width * height * channels);
    stbi_image_free(samples);
    if (layout == PngLayout::planes) SplitIntoPlanes(image);
    return true;
}

}  // namespace

bool LoadPng(const std::string& path, PngImage* image, std::string* error, PngLayout layout) {
    return LoadPngWithStb(path, image, error, layout);
}
