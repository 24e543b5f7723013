#include "outside_colours.h"

#include <new>

#include "palette/map_colours.h"

namespace sticonv {

namespace {

const size_t kColourCount = (size_t)1 << 24;

}  // namespace

void OutsideColours::add(uint32_t rgb, size_t at, uint8_t alpha) {
    if (!table_) {
        table_.reset((uint8_t*)calloc(kColourCount, 1));
        // As every other buffer of an import: a lack of memory ends the
        // command with "out of memory" (exit 3).
        if (!table_) throw std::bad_alloc();
    }
    if (pixels_ == 0) {
        firstAt_ = at;
        firstRgb_ = rgb;
        firstAlpha_ = alpha;
    }
    ++pixels_;
    uint8_t& seen = table_.get()[rgb & 0xFFFFFF];
    if (seen != 0) return;
    seen = 1;
    colours_.insert(colours_.end(), {(uint8_t)(rgb >> 16), (uint8_t)(rgb >> 8), (uint8_t)rgb});
}

void OutsideColours::map_to_nearest(const uint8_t* palette) {
    if (colours_.empty()) return;
    // Each colour once, all of them opaque: the mapping's exact match finds
    // none of them (import looked), so each takes the nearest entry.
    Bytes indices(colours());
    ColourMapping mapping{};
    mapping.rgb = colours_.data();
    mapping.count = colours();
    mapping.palette = palette;
    mapping.keepsIndexZero = false;
    mapping.layout = kInterleavedRgb;
    MapColours(mapping, indices.data());
    uint8_t* table = table_.get();
    for (size_t c = 0; c < indices.size(); ++c) {
        const uint8_t* p = &colours_[3 * c];
        table[(size_t)p[0] << 16 | (size_t)p[1] << 8 | p[2]] = indices[c];
    }
}

}  // namespace sticonv
