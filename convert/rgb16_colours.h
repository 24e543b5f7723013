// How a PNG's pixels become the colours of a 16-bit RGB picture on import.
// The form has no transparency, so every pixel must be opaque under the one
// rule for transparency: alpha 128 and above is opaque and gives its colour,
// below 128 is refused, naming the pixel.
// An RGB, grey or RGBA PNG gives its colours, an indexed one its palette's
// (an index past that palette is refused); the codec's writer then rounds
// each channel to 5-6-5.
#ifndef CONVERT_RGB16_COLOURS_H
#define CONVERT_RGB16_COLOURS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "byte_vector.h"
#include "import_picture.h"

namespace sticonv {

// The picture's pixels as RGBA, 4 bytes a pixel, every alpha 128 or more:
// an RGBA picture's own samples, an indexed one's expanded into *expanded
// (the colours of its palette, the alpha of its tRNS; entries past the
// list are opaque). *decided counts the partly transparent pixels taken as
// opaque. Null, with the refusal in *error, under the rules above ("pixel
// at x 3, y 0 has colour ... with alpha 127; ...").
const uint8_t* opaque_colours(const ImportPicture& png, Bytes* expanded, size_t* decided, std::string* error);

}  // namespace sticonv

#endif
