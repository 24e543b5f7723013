// The layers' raw tile bytes move through libgimp's pixel regions, which
// GIMP 2.10 marks as superseded by GEGL buffers. A GEGL buffer of an indexed
// layer makes babl search conversion paths for a new palette format in
// every plug-in process, several seconds per call on a slow machine, while
// the tiles already hold exactly the bytes wanted (index and alpha, or red,
// green, blue for the 8-bit RGB layers this plug-in makes).
#define GIMP_DISABLE_DEPRECATION_WARNINGS

#include "layer_pixels.h"

#include <algorithm>
#include <vector>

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

// Writes `height` rows of `bytesPerPixel` x width bytes, each band made by
// `make_band(firstRow, rows, band)`.
template <typename MakeBand>
bool fill_layer(gint32 layer, uint32_t width, uint32_t height, uint32_t bytesPerPixel, MakeBand make_band) {
    DrawableOwner owner{gimp_drawable_get(layer)};
    if (owner.drawable == nullptr || owner.drawable->bpp != bytesPerPixel) return false;
    GimpPixelRgn region;
    gimp_pixel_rgn_init(&region, owner.drawable, 0, 0, (gint)width, (gint)height, TRUE, FALSE);
    // A page is at most 65535 pixels wide: a row fits 32 bits.
    const uint32_t rowBytes = width * bytesPerPixel;
    const uint32_t rows = std::min(height, band_rows(rowBytes));
    std::vector<uint8_t> band((size_t)rowBytes * rows);
    for (uint32_t y = 0; y < height; y += rows) {
        const uint32_t n = std::min(rows, height - y);
        make_band(y, n, band.data());
        gimp_pixel_rgn_set_rect(&region, band.data(), 0, (gint)y, (gint)width, (gint)n);
    }
    gimp_drawable_flush(owner.drawable);
    return true;
}

// Reads the layer band by band, calling `use_band(firstRow, rows, band)`
// until it returns false.
template <typename UseBand>
bool read_layer(gint32 layer, uint32_t width, uint32_t height, uint32_t bytesPerPixel, UseBand use_band) {
    DrawableOwner owner{gimp_drawable_get(layer)};
    if (owner.drawable == nullptr || owner.drawable->bpp != bytesPerPixel) return false;
    GimpPixelRgn region;
    gimp_pixel_rgn_init(&region, owner.drawable, 0, 0, (gint)width, (gint)height, FALSE, FALSE);
    const uint32_t rowBytes = width * bytesPerPixel;
    const uint32_t rows = std::min(height, band_rows(rowBytes));
    std::vector<uint8_t> band((size_t)rowBytes * rows);
    for (uint32_t y = 0; y < height; y += rows) {
        const uint32_t n = std::min(rows, height - y);
        gimp_pixel_rgn_get_rect(&region, band.data(), 0, (gint)y, (gint)width, (gint)n);
        if (!use_band(y, n, band.data())) return true;
    }
    return true;
}

}  // namespace

bool fill_indexed_layer(gint32 layer, const uint8_t* indices, uint32_t width, uint32_t height) {
    return fill_layer(layer, width, height, 2, [&](uint32_t y, uint32_t rows, uint8_t* band) {
        const uint8_t* in = indices + (size_t)y * width;
        const size_t count = (size_t)rows * width;
        for (size_t i = 0; i < count; ++i) {
            band[2 * i] = in[i];
            band[2 * i + 1] = in[i] != 0 ? 255 : 0;
        }
    });
}

bool fill_rgb_layer(gint32 layer, const uint8_t* rgb, uint32_t width, uint32_t height) {
    return fill_layer(layer, width, height, 3, [&](uint32_t y, uint32_t rows, uint8_t* band) {
        std::copy_n(rgb + (size_t)y * width * 3, (size_t)rows * width * 3, band);
    });
}

bool read_rgb_layer(gint32 layer, uint32_t width, uint32_t height, uint8_t* rgb) {
    const uint32_t bytesPerPixel = gimp_drawable_has_alpha(layer) ? 4 : 3;
    return read_layer(layer, width, height, bytesPerPixel, [&](uint32_t y, uint32_t rows, uint8_t* band) {
        uint8_t* out = rgb + (size_t)y * width * 3;
        const size_t count = (size_t)rows * width;
        for (size_t i = 0; i < count; ++i) std::copy_n(band + i * bytesPerPixel, 3, out + 3 * i);
        return true;
    });
}

bool read_layer_indices(gint32 layer, const std::string& name, const PaletteMap& map, uint32_t width,
                        uint32_t height, uint8_t* indices, std::string* error) {
    const bool hasAlpha = gimp_drawable_has_alpha(layer);
    const uint32_t bytesPerPixel = hasAlpha ? 2 : 1;
    bool mapped = true;
    const bool read = read_layer(layer, width, height, bytesPerPixel, [&](uint32_t y, uint32_t rows, uint8_t* band) {
        for (uint32_t r = 0; r < rows && mapped; ++r) {
            const uint8_t* row = band + (size_t)r * width * bytesPerPixel;
            const size_t at = map_pixels(map, row, hasAlpha, width, indices + (size_t)(y + r) * width);
            if (at < width) {
                *error = unmappable_pixel_message(map, row[at * bytesPerPixel], name, at, y + r, hasAlpha);
                mapped = false;
            }
        }
        return mapped;
    });
    if (!read) *error = "Could not read the pixels of layer \"" + name + "\".";
    return read && mapped;
}

bool layer_is_transparent(gint32 layer, uint32_t width, uint32_t height) {
    if (!gimp_drawable_has_alpha(layer)) return false;
    bool transparent = true;
    const bool read = read_layer(layer, width, height, 2, [&](uint32_t, uint32_t rows, uint8_t* band) {
        const size_t count = (size_t)rows * width;
        for (size_t i = 0; i < count && transparent; ++i) transparent = band[2 * i + 1] < kOpaqueAlpha;
        return transparent;
    });
    return read && transparent;
}

}  // namespace gimp_sti
