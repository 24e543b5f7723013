// Pixels in and out of GIMP layers as the layers' own bytes (an indexed
// layer's are palette indices, with alpha for INDEXEDA; an RGB layer's
// red, green and blue), a band of rows at a time.
#ifndef GIMP_STI_LAYER_PIXELS_H
#define GIMP_STI_LAYER_PIXELS_H

#include <libgimp/gimp.h>
#include <stdint.h>

#include <vector>

#include "sprite_document.h"

namespace gimp_sti {

// Fills a GIMP layer of the document layer's size and form from its pixels.
bool fill_layer(gint32 layer, const sti_sprite::SpriteLayer& from);

// Reads an indexed layer of width x height whole into *pixels, as
// sti_sprite::kPixelsIndexedAlpha or kPixelsIndexed by whether it has alpha
// (*form says which).
bool read_indexed_layer(gint32 layer, uint32_t width, uint32_t height, sti_sprite::SpritePixels* form,
                        std::vector<uint8_t>* pixels);

// Reads an 8-bit RGB or RGBA layer of width x height into *rgb, 3 bytes of
// red, green, blue per pixel (alpha is dropped).
bool read_rgb_layer(gint32 layer, uint32_t width, uint32_t height, std::vector<uint8_t>* rgb);

}  // namespace gimp_sti

#endif
