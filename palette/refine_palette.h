// Refinement of a finished palette on a picture's exact colours: rounds of
// assigning every distinct colour to its nearest entry (as the mapping will)
// and, after every round but the last, moving every entry to the mean of its
// colours, weighted by pixel count and rounded to nearest. An entry that no
// colour chose moves onto the colour whose error, times its pixel count, is
// greatest. The last round's assignment is what the mapping needs.
//
// No move makes the picture's squared error larger: each colour's new
// nearest entry is at most as far as its old one, an entry's rounded mean is
// the whole-number colour nearest to the true mean and so no farther from
// its colours, in sum, than where the entry was, and an entry that nobody
// chose serves nobody until it moves.
#ifndef PALETTE_REFINE_PALETTE_H
#define PALETTE_REFINE_PALETTE_H

#include <stddef.h>
#include <stdint.h>

#include "colour_counts.h"

const int kMaxRefineRounds = 8;

enum class Refinement { unchanged, moved, noMemory };

// Refines entries 1..255 of `palette` (entry 0 stays) on the counted
// colours: at most kMaxRefineRounds rounds, fewer when a round moves no
// entry. `nearest` (counts.size bytes) receives each colour's entry over the
// palette returned, NearestColour's answer, and `error` that palette's
// squared error (as PaletteError gives it). `moved` when any entry changed.
// On noMemory the palette is as it was.
Refinement RefinePalette(const ColourCounts& counts, uint8_t* palette, uint8_t* nearest, uint64_t* error);

// The picture's squared error over the palette: each colour's squared
// distance to its nearest entry 1..255, times its pixel count; `nearest`
// (counts.size bytes) receives each colour's entry, NearestColour's answer.
// False when the memory cannot be had.
bool PaletteError(const ColourCounts& counts, const uint8_t* palette, uint8_t* nearest, uint64_t* error);

#endif
