// The chunks of a PNG file, walked without decoding: the Windows build
// takes an indexed PNG's palette and tRNS from them exactly as stored, and
// drops the colour-space chunks a system encoder may add, so that no viewer
// shifts the pages' colours.
#ifndef STICONV_PNG_CHUNKS_H
#define STICONV_PNG_CHUNKS_H

#include <stddef.h>
#include <stdint.h>

#include "file_io.h"

namespace sticonv {

struct PngChunk {
    const uint8_t* body = nullptr;
    uint32_t length = 0;
};

// The first chunk of `type` (four letters) after the signature; false when
// there is none or the chunks run past the end of the data.
bool find_png_chunk(const uint8_t* data, size_t size, const char* type, PngChunk* chunk);

// `png` without its gAMA, sRGB, cHRM and iCCP chunks; unchanged when its
// chunks do not walk to the end cleanly.
void drop_colour_space_chunks(Bytes* png);

}  // namespace sticonv

#endif
