#include "page_colours.h"

#include "page_pixels.h"

namespace sticonv {

namespace {

// An indexed PNG's pixels as RGBA: the colours of its palette, the alpha
// of its tRNS (entries past the list are opaque).
void expand_indices(PngImage* png) {
    const Bytes& indices = png->samples;
    // At most 2^28 pixels (read_png): four bytes each fit size_t.
    Bytes rgba(4 * indices.size());
    for (size_t at = 0; at < indices.size(); ++at) {
        const uint8_t i = indices[at];
        const uint8_t* c = &png->palette[3 * (size_t)i];
        uint8_t* o = &rgba[4 * at];
        o[0] = c[0];
        o[1] = c[1];
        o[2] = c[2];
        o[3] = i < png->alpha.size() ? png->alpha[i] : 255;
    }
    png->samples.swap(rgba);
    png->indexed = false;
    png->palette.clear();
    png->alpha.clear();
}

}  // namespace

bool opaque_colours(PngImage* png, size_t* decided, std::string* error) {
    *decided = 0;
    if (png->indexed) {
        if (!check_indices(*png, error)) return false;
        expand_indices(png);
    }
    const uint8_t* p = png->samples.data();
    const size_t count = png->samples.size() / 4;
    for (size_t at = 0; at < count; ++at, p += 4) {
        if (p[3] >= kOpaqueAlpha) {
            *decided += partly_transparent(p[3]);
            continue;
        }
        *error = describe_pixel(at, png->width) + " has colour " + describe_colour(pack_rgb(p[0], p[1], p[2])) +
                 " with alpha " + std::to_string(p[3]) +
                 "; a 16-bit RGB file has no transparency, so every pixel must be opaque (alpha " +
                 std::to_string(kOpaqueAlpha) + " or more)";
        return false;
    }
    return true;
}

}  // namespace sticonv
