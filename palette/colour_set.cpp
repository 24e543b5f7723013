#include "colour_set.h"

#include <stdlib.h>

bool BuildColourSet(const uint8_t* rgb, const uint8_t* mask, size_t count, RgbLayout layout, ColourSet* set) {
    ColourWord* words = (ColourWord*)calloc(kColourWords, sizeof(ColourWord));
    if (words == nullptr) return false;
    const size_t step = layout.channelStep;
    for (size_t i = 0; i < count; ++i) {
        if (mask != nullptr && mask[i] == 0) continue;
        const uint8_t* p = rgb + i * layout.pixelStep;
        const uint32_t colour = PackColour(p[0], p[step], p[2 * step]);
        words[colour >> 6].bits |= (uint64_t)1 << (colour & 63);
    }
    uint32_t size = 0;  // at most 2^24
    for (uint32_t w = 0; w < kColourWords; ++w) {
        words[w].rankBefore = size;
        size += CountBits(words[w].bits);
    }
    set->words = words;
    set->size = size;
    return true;
}

void FreeColourSet(ColourSet* set) {
    free(set->words);
    set->words = nullptr;
}

void FreeColourIndices(ColourIndices* indices) {
    FreeColourSet(&indices->set);
    free(indices->byRank);
    indices->byRank = nullptr;
}
