#include "page_png.h"

namespace sticonv {

bool read_png(const uint8_t* data, size_t size, PngImage* image, std::string* error, uint64_t maxPixels) {
    picture::PngReading reading;
    reading.checkSize = [maxPixels](uint32_t width, uint32_t height) {
        const std::string refusal = check_page_size(width, height, maxPixels);
        return refusal.empty() ? refusal : "PNG of " + refusal;
    };
    picture::PngInput input;
    input.data = data;
    input.size = size;
    return picture::read_png(input, reading, image, error) == picture::PngRead::done;
}

}  // namespace sticonv
