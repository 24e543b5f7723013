// The palette of a picture whose opaque pixels hold at most 255 distinct
// colours: exactly those colours, so that every pixel keeps its own.
#ifndef PALETTE_EXACT_PALETTE_H
#define PALETTE_EXACT_PALETTE_H

#include <stddef.h>
#include <stdint.h>

#include "median_cut.h"

// When the pixels whose mask byte is not 0 (mask null: all of them) hold at
// most 255 distinct colours, overwrites the 256 palette entries: entries
// 1..n with those colours in the order of their first pixel (rows top to
// bottom, each left to right), all others black, and answers true. With
// more colours it answers false at the 256th and leaves the palette as it
// was. Needs no memory but its stack.
bool ExactPalette(const uint8_t* rgb, const uint8_t* mask, size_t count, RgbLayout layout, uint8_t* palette);

#endif
