// A layer's pixels as a page's indices, through the colour map's rules
// (palette_map.h), and the layers that stand for empty pages.
#ifndef STI_SPRITE_LAYER_INDICES_H
#define STI_SPRITE_LAYER_INDICES_H

#include <stdint.h>

#include <string>

#include "palette_map.h"
#include "sprite_document.h"

namespace sti_sprite {

// Empty when `layer` holds indexed pixels (with alpha or without) of its
// size, else why not: a front end gave it the wrong pixels.
std::string check_indexed_pixels(const SpriteLayer& layer);

// Maps the layer's pixels (check_indexed_pixels passed) to width x height
// indices in `indices`; on a pixel that cannot be written, *error names the
// layer, the pixel and its colour.
bool map_layer_indices(const SpriteLayer& layer, const PaletteMap& map, uint8_t* indices, std::string* error);

// Whether the layer stands for an empty page: still 1 x 1, transparent,
// and marked at open with the size of a page of zero width or height,
// which goes to *pageWidth and *pageHeight.
bool empty_page_size(const SpriteLayer& layer, uint16_t* pageWidth, uint16_t* pageHeight);

}  // namespace sti_sprite

#endif
