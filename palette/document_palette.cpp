#include "document_palette.h"

#include <stdlib.h>
#include <string.h>

#include "colour_counts.h"
#include "exact_palette.h"
#include "merge_colours.h"
#include "refine_palette.h"

namespace {

// Refines the median cut's palette `cut` into `palette`, leaving in
// `nearest` (counts.size bytes) each colour's index over it. A picture of
// not many colours is refined from its merged colours instead, when that
// ends below the cut's error. False when memory runs out.
bool Refine(const ColourCounts& counts, const uint8_t* cut, uint8_t* palette, uint8_t* nearest, bool* changed) {
    memcpy(palette, cut, 768);
    uint64_t error = 0;
    if (counts.size <= kMergeLimit) {
        uint64_t cutError = 0;
        if (!PaletteError(counts, cut, nearest, &cutError) || !MergeColours(counts, palette)) return false;
        const Refinement merged = RefinePalette(counts, palette, nearest, &error);
        if (merged == Refinement::noMemory) return false;
        if (error < cutError) {
            *changed = true;
            return true;
        }
        memcpy(palette, cut, 768);
    }
    const Refinement refinement = RefinePalette(counts, palette, nearest, &error);
    *changed = refinement == Refinement::moved;
    return refinement != Refinement::noMemory;
}

// The picture's distinct colours and their counts, the cut over them and
// its refinement; on success `known` holds the set and, by rank, each
// colour's index over the final palette.
PaletteMaker CutAndRefine(const uint8_t* rgb, const uint8_t* mask, size_t count, RgbLayout layout,
                          uint8_t* palette, ColourIndices* known) {
    if (!BuildColourSet(rgb, mask, count, layout, &known->set)) return PaletteMaker::noMemory;
    ColourCounts counts;
    if (!CountColours(known->set, rgb, mask, count, layout, &counts)) return PaletteMaker::noMemory;
    known->byRank = (uint8_t*)malloc(counts.size != 0 ? counts.size : 1);
    uint8_t cut[768], refined[768];
    bool changed = false;
    const bool ok = known->byRank != nullptr &&
                    MedianCutOfColours(counts.colours, counts.counts, counts.size, cut) &&
                    Refine(counts, cut, refined, known->byRank, &changed);
    FreeColourCounts(&counts);
    if (!ok) return PaletteMaker::noMemory;
    memcpy(palette, refined, 768);
    return changed ? PaletteMaker::refined : PaletteMaker::medianCut;
}

}  // namespace

const char* PaletteMakerName(PaletteMaker maker) {
    switch (maker) {
    case PaletteMaker::exact: return "exact";
    case PaletteMaker::medianCut: return "median-cut";
    case PaletteMaker::refined: return "refined";
    case PaletteMaker::noMemory: break;
    }
    return "none";
}

PaletteMaker MakeDocumentPalette(const uint8_t* rgb, const uint8_t* mask, size_t count, RgbLayout layout,
                                 uint8_t* palette, ColourIndices* known) {
    memset(known, 0, sizeof(*known));
    if (ExactPalette(rgb, mask, count, layout, palette)) return PaletteMaker::exact;
    const PaletteMaker maker = CutAndRefine(rgb, mask, count, layout, palette, known);
    if (maker == PaletteMaker::noMemory) FreeColourIndices(known);
    return maker;
}
