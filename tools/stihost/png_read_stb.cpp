// Builds without libspng read every PNG through stb, which expands any kind
// of PNG to 8-bit samples (1 to 4 channels as the file has them, a palette
// to RGB or RGBA). The header's size is checked before stb allocates the
// picture.
#include <stb_image.h>

#include "png_files.h"
#include "png_read.h"

namespace {

bool LoadPngWithStb(const std::string& path, PngImage* image, std::string* error, PngLayout layout) {
    int width = 0, height = 0, channels = 0;
    // The header's size is checked before stb allocates the picture.
    if (stbi_info(path.c_str(), &width, &height, &channels) &&
        !PngSizeFits(path, (uint64_t)width, (uint64_t)height, error))
        return false;
    unsigned char* samples = stbi_load(path.c_str(), &width, &height, &channels, 0);
    if (samples == nullptr) {
        const char* why = stbi_failure_reason();
        *error = "cannot read PNG " + path + ": " + (why ? why : "unknown error");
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
