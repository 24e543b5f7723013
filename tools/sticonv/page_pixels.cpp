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

// "pixel at x 3, y 0 has colour (1, 2, 3)", with its alpha when that is
// not fully opaque.
std::string describe_pixel_colour(size_t at, uint32_t width, uint32_t rgb, uint8_t a) {
    std::string text = describe_pixel(at, width) + " has colour " + describe_colour(rgb);
    if (a != 255) text += " with alpha " + std::to_string(a) + " (opaque from " + std::to_string(kOpaqueAlpha) + ")";
    return text;
}

// Maps one pixel of colour `rgb` and alpha `a` at position `at`: below
// kOpaqueAlpha to 0, else to the lowest index of its colour.
bool map_pixel(const ColourIndex& colours, uint32_t rgb, uint8_t a, size_t at, uint32_t width, uint8_t* index,
               std::string* error) {
    if (a < kOpaqueAlpha) {
        *index = 0;
        return true;
    }
    *index = colours.find(rgb);
    if (*index == 0) {
        *error = describe_pixel_colour(at, width, rgb, a) + ", which palette entries 1 to 255 do not hold";
        return false;
    }
    return true;
}

bool map_rgba(const PngImage& png, const ColourIndex& colours, Bytes* indices, size_t* decided, std::string* error) {
    const uint8_t* p = png.samples.data();
    for (size_t at = 0; at < indices->size(); ++at, p += 4) {
        if (!map_pixel(colours, pack_rgb(p[0], p[1], p[2]), p[3], at, png.width, &(*indices)[at], error)) return false;
        *decided += partly_transparent(p[3]);
    }
    return true;
}

uint8_t entry_alpha(const PngImage& png, uint8_t index) { return index < png.alpha.size() ? png.alpha[index] : 255; }

uint32_t entry_colour(const PngImage& png, uint8_t index) {
    const uint8_t* c = &png.palette[3 * (size_t)index];
    return pack_rgb(c[0], c[1], c[2]);
}

bool map_foreign_indices(const PngImage& png, const ColourIndex& colours, Bytes* indices, size_t* decided,
                         std::string* error) {
    for (size_t at = 0; at < indices->size(); ++at) {
        const uint8_t i = png.samples[at];
        const uint8_t a = entry_alpha(png, i);
        if (!map_pixel(colours, entry_colour(png, i), a, at, png.width, &(*indices)[at], error)) return false;
        *decided += partly_transparent(a);
    }
    return true;
}

// The file's own palette: each index kept, except that a tRNS entry below
// kOpaqueAlpha makes it 0 and an index 0 that a tRNS calls opaque takes its
// colour's index. Without any tRNS, index 0 is the key and stays.
bool keep_indices(const PngImage& png, const ColourIndex& colours, Bytes* indices, size_t* decided,
                  std::string* error) {
    const bool keyed = png.alpha.empty();
    for (size_t at = 0; at < indices->size(); ++at) {
        const uint8_t i = png.samples[at];
        const uint8_t a = entry_alpha(png, i);
        uint8_t& out = (*indices)[at];
        if (a < kOpaqueAlpha) {
            out = 0;
        } else if (i != 0 || keyed) {
            out = i;
        } else if (!map_pixel(colours, entry_colour(png, i), a, at, png.width, &out, error)) {
            return false;
        }
        *decided += partly_transparent(a);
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

bool map_page(const PngImage& png, const uint8_t* palette, Bytes* indices, size_t* decided, std::string* error) {
    *decided = 0;
    if (png.indexed && !check_indices(png, error)) return false;
    const ColourIndex colours(palette);
    // Two factors of at most 65535 each.
    indices->resize((size_t)png.width * png.height);
    if (!png.indexed) return map_rgba(png, colours, indices, decided, error);
    if (palette_matches(png.palette.data(), png.palette.size() / 3, palette))
        return keep_indices(png, colours, indices, decided, error);
    return map_foreign_indices(png, colours, indices, decided, error);
}

}  // namespace sticonv
