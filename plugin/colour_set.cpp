#include "colour_set.h"

#include <stdlib.h>

uint32_t PackColour(uint8_t r, uint8_t g, uint8_t b) { return (uint32_t)r << 16 | (uint32_t)g << 8 | b; }

bool BuildColourSet(const uint8_t* rgb, const uint8_t* mask, size_t count, RgbLayout layout, ColourSet* set) {
    uint64_t* bits = (uint64_t*)calloc(kColourWords, sizeof(uint64_t));
    uint32_t* rankBefore = (uint32_t*)malloc(kColourWords * sizeof(uint32_t));
    if (bits == nullptr || rankBefore == nullptr) {
        free(bits);
        free(rankBefore);
        return false;
    }
    const size_t step = layout.channelStep;
    for (size_t i = 0; i < count; ++i) {
        if (mask != nullptr && mask[i] == 0) continue;
        const uint8_t* p = rgb + i * layout.pixelStep;
        const uint32_t colour = PackColour(p[0], p[step], p[2 * step]);
        bits[colour >> 6] |= (uint64_t)1 << (colour & 63);
    }
    uint32_t size = 0;  // at most 2^24
    for (uint32_t w = 0; w < kColourWords; ++w) {
        rankBefore[w] = size;
        size += CountBits(bits[w]);
    }
    set->bits = bits;
    set->rankBefore = rankBefore;
    set->size = size;
    return true;
}

void FreeColourSet(ColourSet* set) {
    free(set->bits);
    free(set->rankBefore);
    set->bits = nullptr;
    set->rankBefore = nullptr;
}

void FreeColourIndices(ColourIndices* indices) {
    FreeColourSet(&indices->set);
    free(indices->byRank);
    indices->byRank = nullptr;
}
