// The mapping pass that turns the opaque pixels of a grayscale or RGB
// document into palette indices, given a finished palette.
#ifndef PALETTE_MAP_COLOURS_H
#define PALETTE_MAP_COLOURS_H

#include <stddef.h>
#include <stdint.h>

#include "colour_set.h"
#include "median_cut.h"

struct ColourMapping {
    const uint8_t* rgb;            // count pixels laid out as `layout` says
    const uint8_t* mask;           // count bytes, 0 = transparent; null when all are opaque
    const uint8_t* revertIndices;  // count indices the pixels had when opened, or null
    size_t count;
    const uint8_t* palette;        // 256 x (R, G, B)
    // The palette came from the revert snapshot and the document has no
    // transparency plane, so entry 0's colour is the only way to say
    // "transparent". Otherwise an opaque pixel never takes index 0.
    bool entryZeroIsTransparent;
    RgbLayout layout = kInterleavedRgb;
    // The index rules 4 and 5 give every opaque colour of the picture, found
    // beforehand (document_palette.h), or null.
    const ColourIndices* known = nullptr;
};

// Fills `indices` (count bytes), which may be mapping.rgb itself in the
// layouts median_cut.h names: index i is stored after pixel i is read, over
// a byte of a pixel already read.
// Per pixel, the first rule that applies:
// transparent -> 0; the revert index whose entry still has the pixel's
// colour (index 0 only when entryZeroIsTransparent); the colour of entry
// 0 -> 0 when entryZeroIsTransparent; the lowest entry 1..255 with exactly
// the colour; the nearest entry 1..255.
// Returns the number of pixels that kept their revert index, transparent
// ones included. Never fails:
// a memo of colour -> index that speeds up large pictures, and the cells of
// the nearest-colour search (nearest_search.h), are each dropped when their
// memory cannot be had, with the same result.
size_t MapColours(const ColourMapping& mapping, uint8_t* indices);

#endif
