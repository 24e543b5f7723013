// A GIMP image as a sprite document (sprite/sprite_document.h) for the
// sprite layer's save: what GIMP holds, moved as it is.
#ifndef GIMP_STI_IMAGE_DOCUMENT_H
#define GIMP_STI_IMAGE_DOCUMENT_H

#include <libgimp/gimp.h>

#include <string>

#include "sprite_document.h"

namespace gimp_sti {

// The image's mode, canvas, guides, colour map and parasites, and its
// layers bottom first with their names, offsets, sizes and parasites; no
// pixels yet.
sti_sprite::SpriteDocument read_document(gint32 image);

// Every layer's pixels, as an indexed layer holds them; false with *error
// naming the first layer GIMP did not give.
bool read_layer_pixels(gint32 image, sti_sprite::SpriteDocument* document, std::string* error);

// The image flattened by GIMP (transparent areas take its background
// colour, as in any export to a form without transparency) to one 8-bit
// RGB picture of its size, in a copy; the image itself is not changed.
bool read_flattened_picture(gint32 image, sti_sprite::SpriteDocument* document, std::string* error);

}  // namespace gimp_sti

#endif
