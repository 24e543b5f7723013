#include "page_mapping.h"

#include <string.h>

#include <unordered_map>

#include "outside_colours.h"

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

// One pixel as the rule sees it, before its colour is looked up.
struct Pixel {
    enum Kind : uint8_t { kTransparent, kKept, kByColour };
    Kind kind = kTransparent;
    uint8_t index = 0;  // kKept: the index as the PNG gives it
    uint8_t alpha = 255;
    uint32_t rgb = 0;
};

// The PNG's pixels as the rule sees them: an indexed PNG's through one
// Pixel per palette entry, any other's from its samples.
class PixelReader {
public:
    // `ownPalette`: the PNG's palette is the file's (palette_matches).
    PixelReader(const ImportPicture& png, bool ownPalette) : png_(png) {
        if (!png.indexed) return;
        // check_indices has made sure every sample names one of these.
        const size_t entries = png.palette_entries();
        const bool noTrns = png.alphaSize == 0;
        for (size_t i = 0; i < entries && i < 256; ++i) {
            Pixel& e = entries_[i];
            const uint8_t* c = &png.palette[3 * i];
            e.index = (uint8_t)i;
            e.alpha = i < png.alphaSize ? png.alpha[i] : 255;
            e.rgb = pack_rgb(c[0], c[1], c[2]);
            if (e.alpha < kOpaqueAlpha)
                e.kind = Pixel::kTransparent;
            else if (ownPalette && (i != 0 || noTrns))
                e.kind = Pixel::kKept;
            else
                e.kind = Pixel::kByColour;
        }
    }

    Pixel read(size_t at) const {
        if (png_.indexed) return entries_[png_.samples[at]];
        const uint8_t* p = &png_.samples[4 * at];
        Pixel pixel;
        pixel.alpha = p[3];
        pixel.rgb = pack_rgb(p[0], p[1], p[2]);
        pixel.kind = p[3] < kOpaqueAlpha ? Pixel::kTransparent : Pixel::kByColour;
        return pixel;
    }

private:
    const ImportPicture& png_;
    Pixel entries_[256];
};

// Every pixel's index, but that a colour entries 1 to 255 lack is counted
// in `outside` and left at 0.
void fill_indices(const PixelReader& reader, const ColourIndex& colours, uint32_t entryZero, OutsideColours* outside,
                  Bytes* indices, PixelCounts* counts) {
    for (size_t at = 0; at < indices->size(); ++at) {
        const Pixel p = reader.read(at);
        counts->decided += partly_transparent(p.alpha);
        uint8_t& out = (*indices)[at];
        if (p.kind != Pixel::kByColour) {
            out = p.kind == Pixel::kKept ? p.index : 0;
            continue;
        }
        counts->entryZeroColour += p.rgb == entryZero;
        out = colours.find(p.rgb);
        if (out == 0) outside->add(p.rgb, at, p.alpha);
    }
}

// The pixels fill_indices left at 0 for their colour, at the entries
// `outside` found; the others at 0 are transparent or kept at 0.
void fill_outside(const PixelReader& reader, const OutsideColours& outside, Bytes* indices) {
    for (size_t at = 0; at < indices->size(); ++at) {
        uint8_t& out = (*indices)[at];
        if (out != 0) continue;
        const Pixel p = reader.read(at);
        if (p.kind == Pixel::kByColour) out = outside.index_of(p.rgb);
    }
}

// "pixel at x 3, y 0 has colour (1, 2, 3)", with its alpha when that is
// not fully opaque.
std::string describe_pixel_colour(size_t at, uint32_t width, uint32_t rgb, uint8_t a) {
    std::string text = describe_pixel(at, width) + " has colour " + describe_colour(rgb);
    if (a != 255) text += " with alpha " + std::to_string(a) + " (opaque from " + std::to_string(kOpaqueAlpha) + ")";
    return text;
}

std::string describe_outside(const OutsideColours& outside, uint32_t width) {
    return describe_pixel_colour(outside.first_at(), width, outside.first_rgb(), outside.first_alpha()) +
           ", which palette entries 1 to 255 do not hold; " +
           describe_pixels_of_colours(outside.pixels(), outside.colours()) +
           (outside.pixels() == 1 ? " is" : " are") + " outside entries 1 to 255 (use --nearest)";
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

std::string describe_pixels_of_colours(size_t pixels, size_t colours) {
    return std::to_string(pixels) + (pixels == 1 ? " pixel of " : " pixels of ") + std::to_string(colours) +
           (colours == 1 ? " colour" : " colours");
}

bool check_indices(const ImportPicture& png, std::string* error) {
    const size_t entries = png.palette_entries();
    for (size_t at = 0; at < png.sampleCount; ++at) {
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

bool says_nothing_of_transparency(const ImportPicture& png) {
    if (png.indexed) return png.alphaSize == 0;
    const bool alphaChannel = png.colourType == 4 || png.colourType == 6;
    return !alphaChannel && !png.keyed;
}

bool map_page(const ImportPicture& png, const uint8_t* palette, bool nearest, Bytes* indices, PixelCounts* counts,
              std::string* error) {
    *counts = PixelCounts();
    if (png.indexed && !check_indices(png, error)) return false;
    const bool ownPalette = png.indexed && palette_matches(png.palette, png.palette_entries(), palette);
    const PixelReader reader(png, ownPalette);
    const ColourIndex colours(palette);
    const uint32_t entryZero = pack_rgb(palette[0], palette[1], palette[2]);
    // Two factors of at most 65535 each.
    indices->resize((size_t)png.width * png.height);
    OutsideColours outside;
    fill_indices(reader, colours, entryZero, &outside, indices, counts);
    if (outside.pixels() != 0) {
        if (!nearest) {
            *error = describe_outside(outside, png.width);
            return false;
        }
        outside.map_to_nearest(palette);
        fill_outside(reader, outside, indices);
        counts->nearestPixels = outside.pixels();
        counts->nearestColours = outside.colours();
    }
    counts->saysNothing = says_nothing_of_transparency(png);
    return true;
}

}  // namespace sticonv
