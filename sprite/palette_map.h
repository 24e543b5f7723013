// How an indexed document's colour map becomes the STI palette, and a
// layer's pixels the page's indices. STI keeps entry 0 for transparency:
//
// - A colour map of at most 255 entries (what an editor's conversion to
//   indexed makes) is written shifted up by one: entry 0 black, the map's
//   entry k at k + 1, so every colour stays exact and opaque.
// - A colour map of 256 entries (an image opened from STI) is written as it
//   is. An opaque pixel of entry 0 takes the lowest other entry of the same
//   colour; when there is none the pixel cannot be written.
//
// Transparency comes only from alpha: a pixel with alpha below 128 is
// transparent (index 0), every other pixel is opaque. A layer without
// alpha (one flattened, or made a background) is opaque everywhere, so its
// pixels of entry 0 follow the rule above, as any opaque pixel of entry 0
// does: no colour stands for transparency.
#ifndef STI_SPRITE_PALETTE_MAP_H
#define STI_SPRITE_PALETTE_MAP_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace sti_sprite {

// Pixels with alpha from here up are opaque.
const uint8_t kOpaqueAlpha = 128;

struct PaletteMap {
    uint8_t palette[768];  // the STI palette, 256 x (red, green, blue)
    uint32_t colours;      // entries of the document's colour map, 1 to 256
    bool shifted;          // at most 255 entries: map entry k is STI entry k + 1
    int32_t zeroStandIn;   // 256 entries: lowest other entry of entry 0's colour, or -1
};

// Builds the map for a colour map of `colours` entries (3 bytes each); false,
// with *error set, when there is none or more than 256.
bool make_palette_map(const uint8_t* colormap, int32_t colours, PaletteMap* map, std::string* error);

// Maps `count` pixels of one row (1 byte each, or index and alpha when
// `hasAlpha`) to STI indices in `out`. Returns the column of the first
// pixel that cannot be written (an opaque entry 0 without a stand-in, or an
// index past the colour map), or `count` when the whole row is mapped.
size_t map_pixels(const PaletteMap& map, const uint8_t* pixels, bool hasAlpha, size_t count, uint8_t* out);

// Why the pixel of colour-map index `index` at (x, y) of layer `layer` cannot be
// written, as one sentence for the user; `layerHasAlpha` says whether the
// layer can hold a transparent pixel, or needs an alpha channel first.
std::string unmappable_pixel_message(const PaletteMap& map, uint8_t index, const std::string& layer, size_t x,
                                     size_t y, bool layerHasAlpha);

}  // namespace sti_sprite

#endif
