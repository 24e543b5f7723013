// How a PNG's pixels become a page's palette indices on import: exactly,
// or, with --nearest, a colour the palette lacks at the nearest entry.
//
// Transparency comes only from what the PNG says: a pixel whose alpha
// (from an alpha channel, a tRNS entry or a tRNS colour key) is below 128
// is transparent, index 0; from 128 up it is opaque. A PNG that says
// nothing (no alpha channel, no tRNS) is opaque everywhere, except for the
// one convention export's pages follow: index 0 of an indexed PNG in the
// file's palette. An opaque pixel never becomes index 0.
//
// - An indexed PNG whose palette holds the STI palette's colours at the
//   same positions (a shorter palette counts too) gives its indices as
//   they are, so pages keep indices even where the palette repeats colours;
//   an index whose tRNS entry is below 128 gives 0. Index 0 stays 0 when
//   the PNG has no tRNS at all; given as opaque by a tRNS, it maps by
//   colour as below.
// - Any other PNG maps each opaque pixel to the lowest index from 1 to 255
//   of exactly its colour; a pixel of entry 0's colour too, since in a PNG
//   that says nothing that colour is not transparency (a picture flattened
//   by a program that drops the alpha keeps it where the holes were).
// - A colour no entry from 1 to 255 holds (one that only entry 0 holds
//   included) is refused, naming the first such pixel and counting them
//   all; with `nearest` it takes the nearest of those entries
//   (outside_colours.h). An index past the PNG's own palette is refused,
//   naming the pixel.
#ifndef CONVERT_PAGE_MAPPING_H
#define CONVERT_PAGE_MAPPING_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "byte_vector.h"
#include "import_picture.h"

namespace sticonv {

// Red, green and blue as 0xRRGGBB, and that as "(1, 2, 3)".
uint32_t pack_rgb(uint8_t r, uint8_t g, uint8_t b);
std::string describe_colour(uint32_t rgb);

// "pixel at x 3, y 0" for pixel `at` (rows top to bottom) of a picture
// `width` pixels wide.
std::string describe_pixel(size_t at, uint32_t width);

// "37 pixels of 5 colours", "1 pixel of 1 colour".
std::string describe_pixels_of_colours(size_t pixels, size_t colours);

// Alpha below this is transparent, from it up opaque.
const uint8_t kOpaqueAlpha = 128;

// False, naming the first such pixel, when an indexed PNG has an index
// past its own palette.
bool check_indices(const ImportPicture& png, std::string* error);

// Whether `entries` PNG palette entries (3 bytes each) equal the first
// entries of the 768-byte STI palette. More than 256 never match.
bool palette_matches(const uint8_t* pngPalette, size_t entries, const uint8_t* palette);

// Whether the PNG says nothing about transparency: no alpha channel and
// no tRNS (neither entries' alpha nor a colour key).
bool says_nothing_of_transparency(const ImportPicture& png);

// Whether alpha `a` is neither fully transparent nor fully opaque: a pixel
// the rule decided, which import counts for the user.
inline bool partly_transparent(uint8_t a) { return a != 0 && a != 255; }

// What import tells the user of a page's pixels (page_notes.h).
struct PixelCounts {
    size_t decided = 0;          // partly transparent pixels the rule decided
    bool saysNothing = false;    // no alpha, no tRNS (says_nothing_of_transparency)
    size_t entryZeroColour = 0;  // opaque pixels of entry 0's colour mapped by colour
    size_t nearestPixels = 0;    // pixels of colours entries 1 to 255 lack, at the nearest entry
    size_t nearestColours = 0;   // the distinct colours among them
};

// Fills *indices with the page of `png` under the rules above, and
// *counts; on refusal *error says which pixel ("pixel at x 3, y 0 has
// colour ...").
bool map_page(const ImportPicture& png, const uint8_t* palette, bool nearest, Bytes* indices, PixelCounts* counts,
              std::string* error);

}  // namespace sticonv

#endif
