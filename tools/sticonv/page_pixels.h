// How a PNG's pixels become a page's palette indices on import. Exact or
// refused: no colour is ever approximated.
//
// - An indexed PNG whose palette holds the STI palette's colours at the
//   same positions (a shorter palette counts too) gives its indices as
//   they are, so pages keep indices even where the palette repeats colours.
// - Any other PNG maps each pixel to the lowest index from 1 to 255 of
//   exactly its colour; a fully transparent pixel becomes index 0.
// - A colour the palette does not hold, a partly transparent pixel, or an
//   index past the PNG's own palette is refused, naming the pixel.
#ifndef STICONV_PAGE_PIXELS_H
#define STICONV_PAGE_PIXELS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "file_io.h"
#include "png_io.h"

namespace sticonv {

// Red, green and blue as 0xRRGGBB, and that as "(1, 2, 3)".
uint32_t pack_rgb(uint8_t r, uint8_t g, uint8_t b);
std::string describe_colour(uint32_t rgb);

// "pixel at x 3, y 0" for pixel `at` (rows top to bottom) of a picture
// `width` pixels wide.
std::string describe_pixel(size_t at, uint32_t width);

// False, naming the first such pixel, when an indexed PNG has an index
// past its own palette.
bool check_indices(const PngImage& png, std::string* error);

// Whether `entries` PNG palette entries (3 bytes each) equal the first
// entries of the 768-byte STI palette. More than 256 never match.
bool palette_matches(const uint8_t* pngPalette, size_t entries, const uint8_t* palette);

// Fills *indices with the page of `png` under the rules above; on refusal
// *error says which pixel ("pixel at x 3, y 0 has colour ...").
bool map_page(const PngImage& png, const uint8_t* palette, Bytes* indices, std::string* error);

}  // namespace sticonv

#endif
