#include "palette_map.h"

#include <stdio.h>
#include <string.h>

namespace sti_sprite {

namespace {

int32_t lowest_entry_like_zero(const uint8_t* colormap, int32_t colours) {
    for (int32_t k = 1; k < colours; ++k) {
        if (memcmp(colormap + 3 * k, colormap, 3) == 0) return k;
    }
    return -1;
}

// The STI index for an opaque pixel of colour-map index `index`, or -1.
int32_t opaque_index(const PaletteMap& map, uint8_t index) {
    if (index >= map.colours) return -1;
    if (map.shifted) return index + 1;  // at most 255 entries: fits a byte
    return index != 0 ? index : map.zeroStandIn;
}

}  // namespace

bool make_palette_map(const uint8_t* colormap, int32_t colours, PaletteMap* map, std::string* error) {
    if (colormap == nullptr || colours <= 0) {
        *error = "The image has no colour map.";
        return false;
    }
    if (colours > 256) {
        *error = "The image's colour map has more than 256 entries.";
        return false;
    }
    memset(map->palette, 0, sizeof map->palette);
    map->colours = (uint32_t)colours;
    map->shifted = colours <= 255;
    map->zeroStandIn = map->shifted ? -1 : lowest_entry_like_zero(colormap, colours);
    memcpy(map->palette + (map->shifted ? 3 : 0), colormap, 3 * (size_t)colours);
    return true;
}

size_t map_pixels(const PaletteMap& map, const uint8_t* pixels, bool hasAlpha, size_t count, uint8_t* out) {
    const size_t step = hasAlpha ? 2 : 1;
    for (size_t i = 0; i < count; ++i, pixels += step) {
        if (hasAlpha && pixels[1] < kOpaqueAlpha) {
            out[i] = 0;
            continue;
        }
        const int32_t index = opaque_index(map, pixels[0]);
        if (index < 0) return i;
        out[i] = (uint8_t)index;
    }
    return count;
}

std::string unmappable_pixel_message(const PaletteMap& map, uint8_t index, const std::string& layer, size_t x,
                                     size_t y, bool layerHasAlpha) {
    const std::string where =
        "Layer \"" + layer + "\": the pixel at x " + std::to_string(x) + ", y " + std::to_string(y);
    if (index >= map.colours) {
        return where + " has index " + std::to_string(index) + ", past the colour map's " +
               std::to_string(map.colours) + " entries.";
    }
    char colour[8];
    snprintf(colour, sizeof colour, "#%02X%02X%02X", map.palette[0], map.palette[1], map.palette[2]);
    const std::string transparent =
        layerHasAlpha ? "Make the pixel transparent"
                      : "The layer has no alpha channel, so every pixel in it is opaque: add one (Layer > "
                        "Transparency > Add Alpha Channel) and make the pixel transparent";
    return where + " has colour " + colour +
           " from palette entry 0, which STI keeps for transparency, and no other entry has that colour. " +
           transparent + ", or add its colour to the colour map a second time.";
}

}  // namespace sti_sprite
