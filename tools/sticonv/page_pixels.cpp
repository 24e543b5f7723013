#include "page_pixels.h"

#include <string.h>

#include <unordered_map>

namespace sticonv {

namespace {

// Finds the lowest index from 1 to 255 of a colour. Entry 0 is the
// transparent index: an opaque pixel never maps to it.
class ColourIndex {
public:
    explicit ColourIndex(const uint8_t* palette) {
        // emplace keeps the first, lowest, index of a repeated colour.
        for (int i = 1; i < 256; ++i)
            indexOf_.emplace(pack_rgb(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]), (uint8_t)i);
    }

    // 0 when the palette does not hold the colour.
    uint8_t find(uint32_t rgb) const {
        const auto it = indexOf_.find(rgb);
        return it == indexOf_.end() ? 0 : it->second;
    }

private:
    std::unordered_map<uint32_t, uint8_t> indexOf_;
};

// Maps one pixel of colour `rgb` and alpha `a` at position `at`.
bool map_pixel(const ColourIndex& colours, uint32_t rgb, uint8_t a, size_t at, uint32_t width, uint8_t* index,
               std::string* error) {
    if (a == 0) {
        *index = 0;
        return true;
    }
    if (a != 255) {
        *error = describe_pixel(at, width) + " has colour " + describe_colour(rgb) + " with alpha " +
                 std::to_string(a) + "; only fully transparent or opaque pixels can be stored";
        return false;
    }
    *index = colours.find(rgb);
    if (*index == 0) {
        *error = describe_pixel(at, width) + " has colour " + describe_colour(rgb) +
                 ", which palette entries 1 to 255 do not hold";
        return false;
    }
    return true;
}

bool map_rgba(const PngImage& png, const ColourIndex& colours, Bytes* indices, std::string* error) {
    const uint8_t* p = png.samples.data();
    for (size_t at = 0; at < indices->size(); ++at, p += 4) {
        if (!map_pixel(colours, pack_rgb(p[0], p[1], p[2]), p[3], at, png.width, &(*indices)[at], error)) return false;
    }
    return true;
}

bool map_foreign_indices(const PngImage& png, const ColourIndex& colours, Bytes* indices, std::string* error) {
    for (size_t at = 0; at < indices->size(); ++at) {
        const uint8_t i = png.samples[at];
        const uint8_t a = i < png.alpha.size() ? png.alpha[i] : 255;
        const uint8_t* c = &png.palette[3 * (size_t)i];
        if (!map_pixel(colours, pack_rgb(c[0], c[1], c[2]), a, at, png.width, &(*indices)[at], error)) return false;
    }
    return true;
}

}  // namespace

uint32_t pack_rgb(uint8_t r, uint8_t g, uint8_t b) { return (uint32_t)r << 16 | (uint32_t)g << 8 | b; }

std::string describe_colour(uint32_t rgb) {
    return "(" + std::to_string(rgb >> 16) + ", " + std::to_string((rgb >> 8) & 0xFF) + ", " +
           std::to_string(rgb & 0xFF) + ")";
}

std::string describe_pixel(size_t at, uint32_t width) {
    return "pixel at x " + std::to_string(at % width) + ", y " + std::to_string(at / width);
}

bool check_indices(const PngImage& png, std::string* error) {
    const size_t entries = png.palette.size() / 3;
    for (size_t at = 0; at < png.samples.size(); ++at) {
        if (png.samples[at] < entries) continue;
        *error = describe_pixel(at, png.width) + " has index " + std::to_string(png.samples[at]) +
                 ", past the PNG's palette of " + std::to_string(entries) + " colours";
        return false;
    }
    return true;
}

bool palette_matches(const uint8_t* pngPalette, size_t entries, const uint8_t* palette) {
    return entries <= 256 && (entries == 0 || memcmp(pngPalette, palette, 3 * entries) == 0);
}

bool map_page(const PngImage& png, const uint8_t* palette, Bytes* indices, std::string* error) {
    if (png.indexed && !check_indices(png, error)) return false;
    if (png.indexed && palette_matches(png.palette.data(), png.palette.size() / 3, palette)) {
        *indices = png.samples;
        return true;
    }
    const ColourIndex colours(palette);
    // Two factors of at most 65535 each.
    indices->resize((size_t)png.width * png.height);
    return png.indexed ? map_foreign_indices(png, colours, indices, error) : map_rgba(png, colours, indices, error);
}

}  // namespace sticonv
