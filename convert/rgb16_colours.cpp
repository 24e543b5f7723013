#include "rgb16_colours.h"

#include "page_mapping.h"

namespace sticonv {

namespace {

// An indexed picture's pixels as RGBA; check_indices has made sure every
// index names an entry.
void expand_indices(const ImportPicture& png, Bytes* rgba) {
    // At most 2^28 pixels (a page's limit): four bytes each fit size_t.
    rgba->resize(4 * png.sampleCount);
    for (size_t at = 0; at < png.sampleCount; ++at) {
        const uint8_t i = png.samples[at];
        const uint8_t* c = &png.palette[3 * (size_t)i];
        uint8_t* o = &(*rgba)[4 * at];
        o[0] = c[0];
        o[1] = c[1];
        o[2] = c[2];
        o[3] = i < png.alphaSize ? png.alpha[i] : 255;
    }
}

}  // namespace

const uint8_t* opaque_colours(const ImportPicture& png, Bytes* expanded, size_t* decided, std::string* error) {
    *decided = 0;
    const uint8_t* rgba = png.samples;
    if (png.indexed) {
        if (!check_indices(png, error)) return nullptr;
        expand_indices(png, expanded);
        rgba = expanded->data();
    }
    // Both sides at most 65535: the product fits.
    const size_t count = (size_t)png.width * png.height;
    const uint8_t* p = rgba;
    for (size_t at = 0; at < count; ++at, p += 4) {
        if (p[3] >= kOpaqueAlpha) {
            *decided += partly_transparent(p[3]);
            continue;
        }
        *error = describe_pixel(at, png.width) + " has colour " + describe_colour(pack_rgb(p[0], p[1], p[2])) +
                 " with alpha " + std::to_string(p[3]) +
                 "; a 16-bit RGB file has no transparency, so every pixel must be opaque (alpha " +
                 std::to_string(kOpaqueAlpha) + " or more)";
        return nullptr;
    }
    return rgba;
}

}  // namespace sticonv
