// The block structure of a GIF file, walked without decoding any picture.
#ifndef STICONV_GIF_BLOCKS_H
#define STICONV_GIF_BLOCKS_H

#include "file_io.h"

namespace sticonv {

// Takes out every frame's local colour table that repeats the global one
// byte for byte, so the file has one table, as the native build's. False,
// with `gif` unchanged, when its blocks do not walk cleanly to the trailer.
bool drop_repeated_colour_tables(Bytes* gif);

}  // namespace sticonv

#endif
