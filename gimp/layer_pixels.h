// Pixels in and out of GIMP layers as the layers' own bytes (an indexed
// layer's are palette indices, with alpha for INDEXEDA), a band of rows at
// a time so that no second copy of a whole layer is held.
#ifndef GIMP_STI_LAYER_PIXELS_H
#define GIMP_STI_LAYER_PIXELS_H

#include <libgimp/gimp.h>
#include <stdint.h>

#include <string>

#include "palette_map.h"

namespace gimp_sti {

// Fills an INDEXEDA layer of width x height from decoded indices: index 0
// transparent, every other index opaque.
bool fill_indexed_layer(gint32 layer, const uint8_t* indices, uint32_t width, uint32_t height);

// Fills an RGB layer from 3 bytes of red, green, blue per pixel.
bool fill_rgb_layer(gint32 layer, const uint8_t* rgb, uint32_t width, uint32_t height);

// Reads an 8-bit RGB or RGBA layer of width x height into `rgb`, 3 bytes of
// red, green, blue per pixel (alpha is dropped).
bool read_rgb_layer(gint32 layer, uint32_t width, uint32_t height, uint8_t* rgb);

// Reads an indexed layer of width x height into `indices` (width x height
// bytes) through `map`. On a pixel that cannot be written, *error names
// the layer `name`, the pixel and its colour.
bool read_layer_indices(gint32 layer, const std::string& name, const PaletteMap& map, uint32_t width,
                        uint32_t height, uint8_t* indices, std::string* error);

// Whether every pixel of an indexed layer has alpha below 128 (a layer
// without alpha never is).
bool layer_is_transparent(gint32 layer, uint32_t width, uint32_t height);

}  // namespace gimp_sti

#endif
