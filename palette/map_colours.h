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
    // The picture says nothing about transparency (a flattened document of
    // an opened page): an old index 0 is kept like any other where the
    // pixel still shows entry 0's colour. Otherwise an opaque pixel never
    // takes index 0.
    bool keepsIndexZero;
    RgbLayout layout = kInterleavedRgb;
    // The index rules 4 and 5 give every opaque colour of the picture, found
    // beforehand (document_palette.h), or null.
    const ColourIndices* known = nullptr;
    // With revertIndices: count bytes, non-zero where the pixel has an old
    // index (a resized page covers only part of the document); null when
    // every pixel has one.
    const uint8_t* revertPresent = nullptr;
    // The palette is an opened file's: count the opaque pixels of entry 0's
    // colour (MappingCounts).
    bool countsEntryZero = false;
};

// What a mapping pass did with the pixels that had or show transparency.
struct MappingCounts {
    size_t unchanged;        // pixels that kept their old index, transparent ones included
    size_t madeOpaque;       // opaque pixels whose old index was 0
    size_t entryZeroOpaque;  // other opaque pixels of entry 0's colour, when countsEntryZero
};

// Fills `indices` (count bytes), which may be mapping.rgb itself in the
// layouts median_cut.h names: index i is stored after pixel i is read, over
// a byte of a pixel already read.
// Per pixel, the first rule that applies:
// transparent -> 0; the old index whose entry still has the pixel's colour
// (index 0 only when keepsIndexZero); the lowest entry 1..255 with exactly
// the colour; the nearest entry 1..255. No colour stands for transparency.
// Never fails: a memo of colour -> index that speeds up large pictures, and
// the cells of the nearest-colour search (nearest_search.h), are each
// dropped when their memory cannot be had, with the same result.
MappingCounts MapColours(const ColourMapping& mapping, uint8_t* indices);

#endif
