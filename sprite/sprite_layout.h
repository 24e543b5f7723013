// Where the pages of a sprite sit on one document's canvas, and back.
//
// A page's offsets are its table entry's two preserved fields read as
// signed 16-bit x and y: where the page's top-left pixel lies relative to
// the sprite's origin. The image's canvas holds every page at its offsets
// and the origin itself, so the canvas corner is at (min x, min y) over the
// pages and the origin, and the origin at (-min x, -min y) in the image.
// An empty page takes a 1 x 1 layer at its offsets, so it counts as 1 x 1.
#ifndef STI_SPRITE_SPRITE_LAYOUT_H
#define STI_SPRITE_SPRITE_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace sti_sprite {

// One page as placed: signed offsets from the origin, layer size.
struct PagePlacement {
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
};

// The image that holds a sprite: its size, and where the origin lies in it.
struct SpriteCanvas {
    uint32_t width;
    uint32_t height;
    int32_t originX;
    int32_t originY;
};

// The preserved fields of a table entry as signed offsets.
inline int32_t offset_from_field(uint16_t field) { return (int32_t)(int16_t)field; }

// The canvas for `count` pages (none gives 1 x 1 with the origin at 0, 0).
// Offsets lie within 16 bits and sizes within 65535, so every bound fits
// 32 bits and the canvas is at most 2 x 65535 + 1 pixels on a side.
SpriteCanvas canvas_for_pages(const PagePlacement* pages, size_t count);

// The origin along one axis when saving: the position of the only guide of
// that orientation (guides move with the layers when the canvas is cropped
// or enlarged), else the position kept at open when there is one, else 0
// (the canvas corner). Several guides of one orientation are ambiguous, so
// the kept position decides.
int64_t origin_on_axis(const int32_t* guides, size_t guideCount, bool kept, int64_t keptPosition);

// The table fields for a layer at (layerX, layerY) in an image whose origin
// is at (originX, originY); false, with *error saying why, when the offset
// does not fit a signed 16-bit field.
bool fields_for_layer(int64_t layerX, int64_t layerY, int64_t originX, int64_t originY, uint16_t* preserved1,
                      uint16_t* preserved2, std::string* error);

}  // namespace sti_sprite

#endif
