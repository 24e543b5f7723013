// The chunks of a PNG file, walked without decoding: the Windows build
// judges them by the chunk rules before the component sees them, takes an
// indexed PNG's palette and tRNS from them exactly as stored, leaves out
// the chunks the readers never use, and drops the colour-space chunks a
// system encoder may add, so that no viewer shifts the pages' colours.
#ifndef PICTURE_PNG_CHUNKS_H
#define PICTURE_PNG_CHUNKS_H

#include <stddef.h>
#include <stdint.h>

#include "picture/png_chunk_rules.h"
#include "picture/png_io.h"

namespace picture {

struct PngChunk {
    const uint8_t* body = nullptr;
    uint32_t length = 0;
};

// The first chunk of `type` (four letters) after the signature; false when
// there is none or the chunks run past the end of the data.
bool find_png_chunk(const uint8_t* data, size_t size, const char* type, PngChunk* chunk);

// Walks the chunks of `png` after its signature through `rules`, as the
// native reader's stream does: each chunk's length and type, and the
// checksum of each but those passed over unread, to IEND or the first
// refusal. The size of the bytes that are the picture: through IEND's end,
// or all of them when the data ends first (rules->cut_short()); once
// refused, where the refused chunk begins.
size_t walk_png_chunks(const uint8_t* png, size_t size, PngChunkRules* rules);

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
