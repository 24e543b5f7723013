// The colours of a page that palette entries 1 to 255 do not hold, as
// import meets them: how many pixels and colours, the first such pixel for
// the refusal, and, with --nearest, the entry each colour takes. That entry
// comes from the palette library's colour mapping (palette/map_colours.h),
// the one the editor's module saves with, so both give a colour the same
// index: the nearest of entries 1 to 255, the lowest among equally near
// ones, never 0.
#ifndef CONVERT_OUTSIDE_COLOURS_H
#define CONVERT_OUTSIDE_COLOURS_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <memory>

#include "byte_vector.h"

namespace sticonv {

class OutsideColours {
public:
    // Counts a pixel of colour `rgb` (0xRRGGBB) and alpha `alpha` at
    // position `at`, remembering the first one.
    void add(uint32_t rgb, size_t at, uint8_t alpha);

    // Gives every colour added its nearest entry; index_of reads it.
    void map_to_nearest(const uint8_t* palette);

    // The entry map_to_nearest gave a colour that was added.
    uint8_t index_of(uint32_t rgb) const { return table_.get()[rgb]; }

    size_t pixels() const { return pixels_; }
    size_t colours() const { return colours_.size() / 3; }
    size_t first_at() const { return firstAt_; }
    uint32_t first_rgb() const { return firstRgb_; }
    uint8_t first_alpha() const { return firstAlpha_; }

private:
    struct FreeTable {
        void operator()(uint8_t* p) const { free(p); }
    };
    // One byte per 24-bit colour, made at the first colour added: 0 for a
    // colour not met, 1 once met, then its entry (never 0). Zeroed by
    // calloc, so only the pages of the colours met are ever touched.
    std::unique_ptr<uint8_t, FreeTable> table_;
    Bytes colours_;  // each colour met, red, green, blue, in the order met
    size_t pixels_ = 0;
    size_t firstAt_ = 0;
    uint32_t firstRgb_ = 0;
    uint8_t firstAlpha_ = 0;
};

}  // namespace sticonv

#endif
