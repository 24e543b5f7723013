// The block structure of a GIF file, walked without decoding any picture.
#ifndef PICTURE_GIF_BLOCKS_H
#define PICTURE_GIF_BLOCKS_H

#include "picture/bytes.h"

namespace picture {

// Takes out every frame's local colour table that repeats the global one
// byte for byte, so the file has one table, as the native build's. False,
// with `gif` unchanged, when its blocks do not walk cleanly to the trailer.
bool drop_repeated_colour_tables(Bytes* gif);

}  // namespace picture

#endif
