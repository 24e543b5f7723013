// The layers' raw tile bytes move through libgimp's pixel regions, which
// GIMP 2.10 marks as superseded by GEGL buffers. A GEGL buffer of an indexed
// layer makes babl search conversion paths for a new palette format in
// every plug-in process, several seconds per call on a slow machine, while
// the tiles already hold exactly the bytes wanted (index and alpha, or red,
// green, blue for the 8-bit RGB layers this plug-in makes).
#define GIMP_DISABLE_DEPRECATION_WARNINGS

#include "layer_pixels.h"

#include <algorithm>

namespace gimp_sti {

namespace {

// Rows moved per call: a few MiB of band for the widest layers.
const uint32_t kBandBytes = 4u << 20;

struct DrawableOwner {
    GimpDrawable* drawable;
    ~DrawableOwner() {
        if (drawable != nullptr) gimp_drawable_detach(drawable);
    }
};

uint32_t band_rows(uint32_t rowBytes) { return std::max<uint32_t>(1, kBandBytes / std::max<uint32_t>(1, rowBytes)); }

// Moves `height` rows of `bytesPerPixel` x width bytes between the layer
// and `pixels`, a band at a time: `write` into the layer, else out of it.
bool move_rows(gint32 layer, uint32_t width, uint32_t height, uint32_t bytesPerPixel, bool write, uint8_t* pixels) {
    DrawableOwner owner{gimp_drawable_get(layer)};
    if (owner.drawable == nullptr || owner.drawable->bpp != bytesPerPixel) return false;
    GimpPixelRgn region;
    gimp_pixel_rgn_init(&region, owner.drawable, 0, 0, (gint)width, (gint)height, write, FALSE);
    // A page is at most 65535 pixels wide: a row fits 32 bits.
    const uint32_t rowBytes = width * bytesPerPixel;
    const uint32_t rows = std::min(height, band_rows(rowBytes));
    for (uint32_t y = 0; y < height; y += rows) {
        const uint32_t n = std::min(rows, height - y);
        uint8_t* band = pixels + (size_t)y * rowBytes;
        if (write)
            gimp_pixel_rgn_set_rect(&region, band, 0, (gint)y, (gint)width, (gint)n);
        else
            gimp_pixel_rgn_get_rect(&region, band, 0, (gint)y, (gint)width, (gint)n);
    }
    if (write) gimp_drawable_flush(owner.drawable);
    return true;
}

// Whether `pixels` holds width x height pixels of `bytesPerPixel`.
bool holds(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel) {
    return bytesPerPixel != 0 && pixels.size() == (uint64_t)width * height * bytesPerPixel;
}

}  // namespace

bool fill_layer(gint32 layer, const sti_sprite::SpriteLayer& from) {
    const uint32_t bytesPerPixel = sti_sprite::bytes_per_pixel(from.form);
    if (!holds(from.pixels, from.width, from.height, bytesPerPixel)) return false;
    return move_rows(layer, from.width, from.height, bytesPerPixel, true, (uint8_t*)from.pixels.data());
}

bool read_indexed_layer(gint32 layer, uint32_t width, uint32_t height, sti_sprite::SpritePixels* form,
                        std::vector<uint8_t>* pixels) {
    *form = gimp_drawable_has_alpha(layer) ? sti_sprite::kPixelsIndexedAlpha : sti_sprite::kPixelsIndexed;
    const uint32_t bytesPerPixel = sti_sprite::bytes_per_pixel(*form);
    // Both sides at most 65535 (the save's check): the size fits size_t on 64-bit builds.
    pixels->resize((size_t)width * height * bytesPerPixel);
    return move_rows(layer, width, height, bytesPerPixel, false, pixels->data());
}

bool read_rgb_layer(gint32 layer, uint32_t width, uint32_t height, std::vector<uint8_t>* rgb) {
    const uint32_t bytesPerPixel = gimp_drawable_has_alpha(layer) ? 4 : 3;
    const size_t count = (size_t)width * height;
    rgb->resize(count * bytesPerPixel);
    if (!move_rows(layer, width, height, bytesPerPixel, false, rgb->data())) return false;
    if (bytesPerPixel == 4) {
        for (size_t i = 0; i < count; ++i) std::copy_n(rgb->data() + 4 * i, 3, rgb->data() + 3 * i);
        rgb->resize(count * 3);
    }
    return true;
}

}  // namespace gimp_sti
