#include "map_colours.h"

#include <stdlib.h>

#include "median_cut.h"

namespace {

// One byte per 24-bit colour: the index rules 4 and 5 give it, 0 while not
// yet known (those rules never give 0). Worth its 16 MiB only for pictures
// with many pixels; a small picture costs at most 64 Ki full scans.
const size_t kMemoColours = (size_t)1 << 24;
const size_t kMemoFromPixels = (size_t)1 << 16;

bool SameColour(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// The lowest entry 1..255 with exactly the colour, else the nearest one:
// both are pure functions of the colour over this pass's palette.
uint8_t MatchColour(const ColourTable& table, const uint8_t* palette, const uint8_t* p) {
    int exact = FindColour(&table, p[0], p[1], p[2]);
    if (exact >= 0) return (uint8_t)exact;
    return NearestColour(palette, p[0], p[1], p[2]);
}

}  // namespace

size_t MapColours(const ColourMapping& mapping, uint8_t* indices) {
    ColourTable table;
    BuildColourTable(&table, mapping.palette);
    uint8_t* memo = nullptr;
    if (mapping.count >= kMemoFromPixels) memo = (uint8_t*)calloc(kMemoColours, 1);

    size_t unchanged = 0;
    for (size_t i = 0; i < mapping.count; ++i) {
        const uint8_t* p = mapping.rgb + 3 * i;
        if (mapping.mask[i] == 0) {
            indices[i] = 0;
            continue;
        }
        if (mapping.revertIndices != nullptr) {
            uint8_t r = mapping.revertIndices[i];
            if (SameColour(mapping.palette + 3 * r, p)) {
                indices[i] = r;
                unchanged += 1;
                continue;
            }
        }
        if (mapping.entryZeroIsTransparent && SameColour(mapping.palette, p)) {
            indices[i] = 0;
            continue;
        }
        if (memo == nullptr) {
            indices[i] = MatchColour(table, mapping.palette, p);
            continue;
        }
        uint8_t& known = memo[((size_t)p[0] << 16) | ((size_t)p[1] << 8) | p[2]];
        if (known == 0) known = MatchColour(table, mapping.palette, p);
        indices[i] = known;
    }
    free(memo);
    return unchanged;
}
