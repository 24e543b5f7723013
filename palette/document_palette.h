// The palette of a new grayscale or RGB document (one that brings no
// palette of its own): exact when its opaque pixels hold at most 255
// colours; otherwise the median cut, then refined on the picture's exact
// colours. For a picture of not many more colours than entries the
// refinement starts from merging its colours rather than from the cut,
// when that ends below the cut's error. The picture's squared error over
// the palette is never above the cut's.
#ifndef PALETTE_DOCUMENT_PALETTE_H
#define PALETTE_DOCUMENT_PALETTE_H

#include <stddef.h>
#include <stdint.h>

#include "colour_set.h"
#include "median_cut.h"

// Which step made the palette.
enum class PaletteMaker { exact, medianCut, refined, noMemory };

// "exact", "median-cut" or "refined" (the log's words); "none" for noMemory.
const char* PaletteMakerName(PaletteMaker maker);

// Overwrites the 256 palette entries from `count` pixels laid out as
// `layout` says and their mask (null: all opaque); entry 0 stays black.
// For the median cut and the refined palette, `known` receives the index
// every opaque colour maps to (ColourMapping::known); otherwise it is left
// empty. The caller frees it with FreeColourIndices in every case.
// noMemory when the working memory cannot be had; the palette is then
// untouched and `known` empty.
PaletteMaker MakeDocumentPalette(const uint8_t* rgb, const uint8_t* mask, size_t count, RgbLayout layout,
                                 uint8_t* palette, ColourIndices* known);

#endif
