// The chunks of a PNG file, walked without decoding: the Windows build
// takes an indexed PNG's palette and tRNS from them exactly as stored,
// leaves out the chunks the readers never use, and drops the colour-space
// chunks a system encoder may add, so that no viewer shifts the pages'
// colours.
#ifndef PICTURE_PNG_CHUNKS_H
#define PICTURE_PNG_CHUNKS_H

#include <stddef.h>
#include <stdint.h>

#include "picture/png_io.h"

namespace picture {

struct PngChunk {
    const uint8_t* body = nullptr;
    uint32_t length = 0;
};

// The first chunk of `type` (four letters) after the signature; false when
// there is none or the chunks run past the end of the data.
bool find_png_chunk(const uint8_t* data, size_t size, const char* type, PngChunk* chunk);

// True for a chunk type the readers pass over unread: text (tEXt, zTXt,
// iTXt) and colour profiles (iCCP), which may inflate to any size and
// which no reader applies.
bool is_unread_chunk(const uint8_t* type);

// `png` without the chunks whose type `dropped` picks; unchanged when its
// chunks do not walk to the end cleanly.
void drop_chunks(Bytes* png, bool (*dropped)(const uint8_t* type));

// `png` without its gAMA, sRGB, cHRM and iCCP chunks, as drop_chunks.
void drop_colour_space_chunks(Bytes* png);

}  // namespace picture

#endif
