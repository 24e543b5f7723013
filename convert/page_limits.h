// How large a page the converter takes. The format allows 65535 x 65535,
// but a page passes through memory whole (indices and mask on export; RGBA
// samples, indices and the stream's worst case on import, about seven
// bytes a pixel), so a tiny file claiming a huge page could take all of a
// machine's memory. 2^28 pixels (16384 x 16384) keeps one page below about
// 2 GiB, far beyond any screen of the game.
#ifndef CONVERT_PAGE_LIMITS_H
#define CONVERT_PAGE_LIMITS_H

#include <stdint.h>

#include <string>

namespace sticonv {

const uint32_t kMaxPageSide = 65535;
const uint64_t kMaxPagePixels = (uint64_t)1 << 28;

// Null when a width x height page can be converted; else why not, as
// "W x H pixels is ...". A reader with a limit of its own (the host
// program's) gives `maxPixels`.
inline std::string check_page_size(uint64_t width, uint64_t height, uint64_t maxPixels = kMaxPagePixels) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width > kMaxPageSide || height > kMaxPageSide) return size + " is larger than a page can be (65535 x 65535)";
    // Both at most 65535 here: the product fits.
    if (width * height > maxPixels)
        return size + " is more than sticonv converts in one page (" + std::to_string(maxPixels) + " pixels)";
    return std::string();
}

}  // namespace sticonv

#endif
