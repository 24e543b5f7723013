// How a PNG's pixels become the colours of a 16-bit RGB picture on import.
// The form has no transparency, so every pixel must be opaque under the one
// rule for transparency: alpha 128 and above is opaque and gives its colour,
// below 128 is refused, naming the pixel.
// An RGB, grey or RGBA PNG gives its colours, an indexed one its palette's
// (an index past that palette is refused); the codec's writer then rounds
// each channel to 5-6-5.
#ifndef STICONV_PAGE_COLOURS_H
#define STICONV_PAGE_COLOURS_H

#include <stddef.h>

#include <string>

#include "page_png.h"

namespace sticonv {

// Leaves *png as RGBA samples, 4 bytes a pixel (an indexed PNG's expanded,
// `indexed` then false), every alpha 128 or more, and *decided with the
// number of partly transparent pixels taken as opaque; or refuses it under
// the rules above ("pixel at x 3, y 0 has colour ... with alpha 127; ...").
bool opaque_colours(PngImage* png, size_t* decided, std::string* error);

}  // namespace sticonv

#endif
