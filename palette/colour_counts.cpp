#include "colour_counts.h"

#include <stdlib.h>
#include <string.h>

namespace {

// The set's colours in ascending order.
void ListColours(const ColourSet& set, uint32_t* colours) {
    size_t k = 0;
    for (uint32_t w = 0; w < kColourWords; ++w) {
        for (uint64_t word = set.words[w].bits; word != 0; word &= word - 1) {
            const uint32_t bit = CountBits((word & (~word + 1)) - 1);  // the lowest bit set
            colours[k++] = w << 6 | bit;
        }
    }
}

// Adds every opaque pixel to its colour's count; a run of one colour at once.
template <class Bits>
STI_INLINE_LOOP void CountPixelsWith(const ColourSet& set, const uint8_t* rgb, const uint8_t* mask, size_t count,
                                     RgbLayout layout, uint32_t* counts) {
    const size_t step = layout.channelStep;
    uint32_t runColour = 0;
    uint32_t runLength = 0;  // at most count, 30000 x 30000
    for (size_t i = 0; i < count; ++i) {
        if (mask != nullptr && mask[i] == 0) continue;
        const uint8_t* p = rgb + i * layout.pixelStep;
        const uint32_t colour = PackColour(p[0], p[step], p[2 * step]);
        if (colour != runColour) {
            if (runLength != 0) counts[RankWith<Bits>(set, runColour)] += runLength;
            runColour = colour;
            runLength = 0;
        }
        runLength += 1;
    }
    if (runLength != 0) counts[RankWith<Bits>(set, runColour)] += runLength;
}

STI_POPCNT_TARGET void CountPixelsByInstruction(const ColourSet& set, const uint8_t* rgb, const uint8_t* mask,
                                                size_t count, RgbLayout layout, uint32_t* counts) {
    CountPixelsWith<InstructionBits>(set, rgb, mask, count, layout, counts);
}

void CountPixels(const ColourSet& set, const uint8_t* rgb, const uint8_t* mask, size_t count, RgbLayout layout,
                 uint32_t* counts) {
    if (BitCountInstruction()) CountPixelsByInstruction(set, rgb, mask, count, layout, counts);
    else CountPixelsWith<PortableBits>(set, rgb, mask, count, layout, counts);
}

}  // namespace

bool CountColours(const ColourSet& set, const uint8_t* rgb, const uint8_t* mask, size_t count, RgbLayout layout,
                  ColourCounts* counts) {
    // At most 2^24 colours of 8 bytes.
    const size_t size = set.size;
    uint32_t* block = (uint32_t*)malloc((size != 0 ? 2 * size : 1) * sizeof(uint32_t));
    if (block == nullptr) return false;
    counts->colours = block;
    counts->counts = block + size;
    counts->size = size;
    ListColours(set, counts->colours);
    memset(counts->counts, 0, size * sizeof(uint32_t));
    CountPixels(set, rgb, mask, count, layout, counts->counts);
    return true;
}

void FreeColourCounts(ColourCounts* counts) {
    free(counts->colours);
    counts->colours = nullptr;
    counts->counts = nullptr;
    counts->size = 0;
}
