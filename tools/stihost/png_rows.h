// Rows of a PNG being read: turning decoded rows into the picture's
// samples, and storage that grows with the rows decoded.
#ifndef STIHOST_PNG_ROWS_H
#define STIHOST_PNG_ROWS_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

// A PNG's PLTE as RGBA (alpha from its tRNS, 255 past it) and the depth of
// its indices.
struct RowPalette {
    uint32_t entries = 0;
    int depth = 8;
    uint8_t rgba[4 * 256] = {};
};

// Index of pixel `x` in a row of indices packed at the palette's depth.
uint8_t PaletteIndexAt(const RowPalette& palette, const uint8_t* indices, size_t x);
// Expands a row of indices to `channels` (3 or 4) samples a pixel; false,
// with the first pixel whose index is past the PLTE in *bad, otherwise.
bool ExpandPaletteRow(const RowPalette& palette, const uint8_t* indices, size_t width, int channels, uint8_t* out,
                      size_t* bad);
// Keeps `channels` of each RGBA pixel: 1 grey (red), 2 grey and alpha,
// 3 RGB, 4 all.
void ReduceRgbaRow(const uint8_t* rgba, size_t width, int channels, uint8_t* out);

// A picture's samples, interleaved or one plane per channel, whose storage
// grows (doubling) as rows are asked for, never from the header's size
// alone: a picture whose data ends early costs memory in proportion to the
// rows it had. Rows of planes are handed out one plane at a time through
// a row buffer.
class PictureRows {
public:
    PictureRows(size_t width, size_t height, int channels, bool planes);
    // Where row `y` (interleaved samples) is written; for planes, a buffer
    // that the next call to Row or Finish spreads into the planes.
    uint8_t* Row(size_t y);
    // The samples of every row: planes one after the other, or interleaved.
    std::vector<uint8_t> Finish();

private:
    void Grow(size_t rows);
    void Spread();

    size_t width_, height_, channels_;
    bool planes_;
    size_t held_ = 0;  // rows the storage holds
    std::vector<uint8_t> samples_;
    std::vector<uint8_t> pending_;  // planes: the row last handed out
    size_t pendingRow_ = 0;
    bool hasPending_ = false;
};

#endif
