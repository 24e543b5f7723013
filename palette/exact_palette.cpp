#include "exact_palette.h"

#include <string.h>

namespace {

// The colours seen so far: open addressing with linear probing, keys
// R << 16 | G << 8 | B. The 256th colour ends the search, so at most 256
// keys ever sit in the 512 slots.
const int kSlots = 512;
const uint32_t kEmpty = 0xFFFFFFFFu;

struct SeenColours {
    uint32_t keys[kSlots];
    uint32_t inOrder[255];
    int count;
};

// Adds the colour when it is new; false when it would be the 256th.
bool Note(SeenColours* seen, uint32_t colour) {
    uint32_t slot = (colour * 2654435761u) >> 23;  // top 9 bits
    while (seen->keys[slot] != kEmpty) {
        if (seen->keys[slot] == colour) return true;
        slot = (slot + 1) % kSlots;
    }
    if (seen->count == 255) return false;
    seen->keys[slot] = colour;
    seen->inOrder[seen->count++] = colour;
    return true;
}

}  // namespace

bool ExactPalette(const uint8_t* rgb, const uint8_t* mask, size_t count, RgbLayout layout, uint8_t* palette) {
    SeenColours seen;
    for (int s = 0; s < kSlots; ++s) seen.keys[s] = kEmpty;
    seen.count = 0;
    const size_t step = layout.channelStep;
    uint32_t last = kEmpty;  // a run of one colour costs a compare per pixel
    for (size_t i = 0; i < count; ++i) {
        if (mask != nullptr && mask[i] == 0) continue;
        const uint8_t* p = rgb + i * layout.pixelStep;
        const uint32_t colour = (uint32_t)p[0] << 16 | (uint32_t)p[step] << 8 | p[2 * step];
        if (colour == last) continue;
        last = colour;
        if (!Note(&seen, colour)) return false;
    }
    memset(palette, 0, 768);
    for (int k = 0; k < seen.count; ++k) {
        uint8_t* entry = palette + 3 * (k + 1);
        entry[0] = (uint8_t)(seen.inOrder[k] >> 16);
        entry[1] = (uint8_t)(seen.inOrder[k] >> 8);
        entry[2] = (uint8_t)seen.inOrder[k];
    }
    return true;
}
