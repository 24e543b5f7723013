// Rows of a PNG being read, for both readers: turning a decoded row into
// the picture's samples, and storage that grows with the rows decoded.
#ifndef PICTURE_PNG_ROWS_H
#define PICTURE_PNG_ROWS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "picture/png_io.h"

namespace picture {

// A PNG's PLTE as RGBA (alpha from its tRNS, 255 past it) and the depth of
// its indices.
struct RowPalette {
    uint32_t entries = 0;
    unsigned depth = 8;
    uint8_t rgba[4 * 256] = {};
};

// The palette and tRNS of an indexed file as stored.
RowPalette make_row_palette(const Bytes& plte, const Bytes& alpha, unsigned depth);

// The channels a file of `colourType` (0 grey, 2 RGB, 4 grey and alpha, 6
// RGBA) has, when a tRNS adds alpha: grey 1, grey and alpha 2, RGB 3,
// RGBA 4.
int file_channels(uint8_t colourType, bool trns);

// Index of pixel `x` in a row of indices packed at `depth` bits (1, 2, 4
// or 8), first pixel in the high bits.
inline uint8_t index_at(const uint8_t* indices, unsigned depth, size_t x) {
    if (depth == 8) return indices[x];
    const size_t bit = x * depth;
    const unsigned shift = 8 - depth - (unsigned)(bit % 8);
    return (uint8_t)((indices[bit / 8] >> shift) & ((1u << depth) - 1));
}

// How a decoded row becomes the picture's: packed indices spread to a byte
// each, indices expanded through the palette, RGBA cut to the file's
// channels, or samples taken as they are.
enum class RowKind { indices, palette_colours, rgba_to_channels, as_decoded };

struct RowShape {
    RowKind kind = RowKind::as_decoded;
    size_t width = 0;
    int channels = 0;       // of the picture
    size_t decodedRow = 0;  // bytes of one decoded row
    RowPalette palette;     // indices and palette colours
};

// Turns decoded row `y` into `out` (width x channels samples); false, with
// the message, for an index past the PLTE.
bool convert_row(const RowShape& shape, size_t y, const uint8_t* decoded, uint8_t* out, std::string* error);

// How many of a picture's rows `fileBytes` of PNG can hold at most: deflate
// makes at most 1032 bytes of one, and each row of `width` pixels of the
// colour type at `depth` bits takes its filter byte and its samples. Zero
// when the file's size is not known.
size_t rows_the_file_can_hold(uint64_t fileBytes, uint32_t width, unsigned depth, uint8_t colourType);

// A picture's samples, interleaved or one plane per channel, whose storage
// grows (doubling) as rows are asked for, never from the header's size
// alone: it first holds about 1 MiB of rows, or as many rows as the file
// can hold (`fileRows`, rows_the_file_can_hold), so a picture whose data
// ends early costs memory in proportion to what the file holds. Rows of
// planes are handed out one at a time through a row buffer.
class PictureRows {
public:
    PictureRows(size_t width, size_t height, int channels, bool planes, size_t fileRows);
    // Where row `y` (interleaved samples) is written; for planes, a buffer
    // that the next call to row or finish spreads into the planes.
    uint8_t* row(size_t y);
    // The samples of every row: planes one after the other, or interleaved.
    Bytes finish();

private:
    void grow(size_t rows);
    void spread();

    size_t width_, height_, channels_;
    bool planes_;
    size_t fileRows_;
    size_t held_ = 0;  // rows the storage holds
    Bytes samples_;
    Bytes pending_;  // planes: the row last handed out
    size_t pendingRow_ = 0;
    bool hasPending_ = false;
};

}  // namespace picture

#endif
