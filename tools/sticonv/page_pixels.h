// How a PNG's pixels become a page's palette indices on import. Exact or
// refused: no colour is ever approximated.
//
// One rule for transparency: a pixel whose alpha (from an alpha channel or
// tRNS) is below 128 is transparent, index 0; from 128 up it is opaque, and
// an opaque pixel never becomes index 0.
//
// - An indexed PNG whose palette holds the STI palette's colours at the
//   same positions (a shorter palette counts too) gives its indices as
//   they are, so pages keep indices even where the palette repeats colours;
//   an index whose tRNS entry is below 128 gives 0. Index 0 stays 0 when
//   the PNG has no tRNS at all (a picture without transparency keys on
//   entry 0); given as opaque by a tRNS, it maps by colour as below.
// - Any other PNG maps each opaque pixel to the lowest index from 1 to 255
//   of exactly its colour.
// - A colour the palette does not hold, or an index past the PNG's own
//   palette, is refused, naming the pixel.
#ifndef STICONV_PAGE_PIXELS_H
#define STICONV_PAGE_PIXELS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "file_io.h"
#include "page_png.h"

namespace sticonv {

// Red, green and blue as 0xRRGGBB, and that as "(1, 2, 3)".
uint32_t pack_rgb(uint8_t r, uint8_t g, uint8_t b);
std::string describe_colour(uint32_t rgb);

// "pixel at x 3, y 0" for pixel `at` (rows top to bottom) of a picture
// `width` pixels wide.
std::string describe_pixel(size_t at, uint32_t width);

// Alpha below this is transparent, from it up opaque.
const uint8_t kOpaqueAlpha = 128;

// False, naming the first such pixel, when an indexed PNG has an index
// past its own palette.
bool check_indices(const PngImage& png, std::string* error);

// Whether `entries` PNG palette entries (3 bytes each) equal the first
// entries of the 768-byte STI palette. More than 256 never match.
bool palette_matches(const uint8_t* pngPalette, size_t entries, const uint8_t* palette);

// Whether alpha `a` is neither fully transparent nor fully opaque: a pixel
// the rule decided, which import counts for the user.
inline bool partly_transparent(uint8_t a) { return a != 0 && a != 255; }

// Fills *indices with the page of `png` under the rules above, and
// *decided with the number of partly transparent pixels taken; on refusal
// *error says which pixel ("pixel at x 3, y 0 has colour ...").
bool map_page(const PngImage& png, const uint8_t* palette, Bytes* indices, size_t* decided, std::string* error);

}  // namespace sticonv

#endif
