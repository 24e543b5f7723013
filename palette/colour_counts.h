// The distinct colours of a picture's opaque pixels, each with the number of
// pixels that have it: what the palette refinement works on.
#ifndef PALETTE_COLOUR_COUNTS_H
#define PALETTE_COLOUR_COUNTS_H

#include <stddef.h>
#include <stdint.h>

#include "colour_set.h"
#include "median_cut.h"

// The colours of a ColourSet in ascending order (R << 16 | G << 8 | B), so
// that colours[k] is the colour of rank k, and their pixel counts (at most
// 30000 x 30000 each). One block from the C allocator holds both.
struct ColourCounts {
    uint32_t* colours;
    uint32_t* counts;
    size_t size;
};

// Lists the set's colours and counts the pixels of each: the same pixels,
// mask and layout the set was built from. False, with nothing held, when the
// memory cannot be had.
bool CountColours(const ColourSet& set, const uint8_t* rgb, const uint8_t* mask, size_t count, RgbLayout layout,
                  ColourCounts* counts);

void FreeColourCounts(ColourCounts* counts);

#endif
