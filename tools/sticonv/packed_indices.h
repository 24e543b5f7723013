// Indexed PNG rows of 1, 2 or 4 bits per index spread to a byte each.
#ifndef STICONV_PACKED_INDICES_H
#define STICONV_PACKED_INDICES_H

#include <stdint.h>

#include "file_io.h"

namespace sticonv {

// `samples` holds `height` rows of `depth`-bit indices, each row starting
// on a byte, first pixel in the high bits; afterwards one byte per pixel.
void unpack_indices(Bytes* samples, uint32_t width, uint32_t height, unsigned depth);

}  // namespace sticonv

#endif
