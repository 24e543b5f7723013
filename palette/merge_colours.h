// A palette for a picture of not many more colours than entries: its
// distinct colours are merged, two clusters at a time, until 255 remain.
// Each step merges the two clusters whose merge adds the least squared error
// (Ward's rule: Wa Wb / (Wa + Wb) times the squared distance of the means,
// W the pixel counts). Where a median cut splits a few hundred colours by
// coarse bins, this keeps apart the colours that matter most.
#ifndef PALETTE_MERGE_COLOURS_H
#define PALETTE_MERGE_COLOURS_H

#include <stddef.h>
#include <stdint.h>

#include "colour_counts.h"

// Beyond this many colours the merging costs more than it is worth
// (its work grows with the square of the count).
const size_t kMergeLimit = 4096;

// Overwrites the 256 palette entries: 1..k with the means of the k clusters
// left (k = 255, or fewer when `size` is smaller), rounded to nearest with
// halves up, all others black. At most kMergeLimit colours. False only when
// the working memory cannot be had; the palette is then untouched.
bool MergeColours(const ColourCounts& counts, uint8_t* palette);

#endif
