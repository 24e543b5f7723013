// Where an opened page lies in a document whose canvas was resized, so
// that its untouched pixels keep their indices and the frame keeps its
// place in the game. Plain buffers only.
#ifndef PLUGIN_PAGE_PLACEMENT_H
#define PLUGIN_PAGE_PLACEMENT_H

#include <stddef.h>
#include <stdint.h>

#include "../palette/median_cut.h"

// The page as it was opened: its indices, rows top to bottom.
struct OldPage {
    const uint8_t* indices;
    int32_t width;
    int32_t height;
};

// The document being saved, as the mapping pass sees it.
struct DocumentPixels {
    const uint8_t* rgb;      // laid out as `layout` says
    RgbLayout layout;
    const uint8_t* mask;     // 0 = transparent; null: the picture says nothing about transparency
    int32_t width;
    int32_t height;
    const uint8_t* palette;  // the opened file's, 256 x (R, G, B)
};

struct Placement {
    bool found;      // the best placement keeps at least half the old pixels it covers
    int32_t dx, dy;  // where the old page's top-left corner lies in the document
    bool alone;      // no other candidate reached its score
    uint64_t score;  // old pixels inside the document whose index still fits
    uint64_t inside; // old pixels inside the document
};

// Tries the placements a canvas resize can give: per axis, with d the
// document's size minus the page's, the positions 0, d, floor(d / 2) and
// ceil(d / 2), every x with every y (x outer, in that order); and, when the
// document has the size of the page's opaque bounding box, the placement
// that puts the box at the top left. The best score wins; among equal
// scores (0, 0) if it is one of them, else the first tried.
Placement FindPagePlacement(const OldPage& page, const DocumentPixels& document);

// Lays the old indices out at the document's size as `placement` says:
// `indices` and `present` (width x height bytes each) get the old index
// and 1 where an old pixel lands, 0 and 0 elsewhere.
void PlaceOldIndices(const OldPage& page, const Placement& placement, int32_t width, int32_t height,
                     uint8_t* indices, uint8_t* present);

#endif
