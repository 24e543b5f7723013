#include "layer_indices.h"

#include "fact_names.h"
#include "fact_text.h"

namespace sti_sprite {

namespace {

const int64_t kMaxPageSide = 65535;

bool has_alpha(const SpriteLayer& layer) { return layer.form == kPixelsIndexedAlpha; }

}  // namespace

std::string check_indexed_pixels(const SpriteLayer& layer) {
    const bool indexed = layer.form == kPixelsIndexed || layer.form == kPixelsIndexedAlpha;
    // Sides of at most 65535 (check_sprite_save) and 2 bytes a pixel: the product fits 64 bits.
    const uint64_t expected = (uint64_t)layer.width * layer.height * bytes_per_pixel(layer.form);
    if (indexed && layer.pixels.size() == expected) return std::string();
    return "Layer \"" + layer.name + "\" was given no indexed pixels of its size (" + std::to_string(layer.width) +
           " x " + std::to_string(layer.height) + ").";
}

bool map_layer_indices(const SpriteLayer& layer, const PaletteMap& map, uint8_t* indices, std::string* error) {
    const bool alpha = has_alpha(layer);
    const size_t step = alpha ? 2 : 1;
    const size_t width = layer.width;
    for (uint32_t y = 0; y < layer.height; ++y) {
        const uint8_t* row = layer.pixels.data() + (size_t)y * width * step;
        const size_t at = map_pixels(map, row, alpha, width, indices + (size_t)y * width);
        if (at < width) {
            *error = unmappable_pixel_message(map, row[at * step], layer.name, at, y, alpha);
            return false;
        }
    }
    return true;
}

bool empty_page_size(const SpriteLayer& layer, uint16_t* pageWidth, uint16_t* pageHeight) {
    int64_t w = 0, h = 0;
    if (layer.width != 1 || layer.height != 1 || !fact_pair(layer.facts, kEmptyPageFact, 0, kMaxPageSide, &w, &h))
        return false;
    const bool transparent = has_alpha(layer) && layer.pixels.size() == 2 && layer.pixels[1] < kOpaqueAlpha;
    if ((w != 0 && h != 0) || !transparent) return false;
    *pageWidth = (uint16_t)w;
    *pageHeight = (uint16_t)h;
    return true;
}

}  // namespace sti_sprite
