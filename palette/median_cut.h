// The palette for grayscale and RGB documents that bring none of their own:
// a median cut over a 5-bit-per-channel histogram of the opaque pixels, and
// the colour matching that turns a pixel into an index over any palette.
// Palette entry 0 stands for transparency and never takes part: the cut
// fills entries 1..n (n <= 255 boxes) and leaves every other entry black,
// and both matchers answer only with entries 1..255.
//
// All kernels work on plain buffers: pixels as R, G, B bytes laid out as an
// RgbLayout says, a mask of one byte per pixel (0 = transparent; null for a
// picture without transparency), a palette of 256 x R, G, B.
#ifndef PALETTE_MEDIAN_CUT_H
#define PALETTE_MEDIAN_CUT_H

#include <stddef.h>
#include <stdint.h>

// Where the colour of pixel i lies in a block of pixels: red at
// i x pixelStep, green channelStep bytes after it, blue as far again.
struct RgbLayout {
    size_t channelStep;
    size_t pixelStep;
};

// R, G, B of each pixel side by side.
constexpr RgbLayout kInterleavedRgb = {1, 3};

// Three planes of `count` bytes each: red, green, blue.
inline RgbLayout RgbPlanes(size_t count) { return RgbLayout{count, 1}; }

// One grey plane: the same byte for all three channels.
constexpr RgbLayout kGreyPlane = {0, 1};

enum : int32_t {
    kBinCount = 0x8000,  // one bin per 5-bit red, green, blue
    kMaxBoxes = 255,     // box i becomes palette entry i + 1
    kColourTableSlots = 512,
};

// One histogram bin: the opaque pixels whose colour falls into it.
struct Bin {
    uint32_t count;  // fits: at most 30000 x 30000 pixels
    uint64_t sumR;   // 8-bit values summed; at most 900,000,000 x 255
    uint64_t sumG;
    uint64_t sumB;
};

// One box: a range [begin, end) of the bin list, with its bounds in 5-bit
// channel values and its pixel count.
struct Box {
    int32_t begin;
    int32_t end;
    int32_t minR;
    int32_t maxR;
    int32_t minG;
    int32_t maxG;
    int32_t minB;
    int32_t maxB;
    uint32_t count;
};

// Recomputes the box's bounds and count from the bins at bin-list positions
// begin..end-1. An empty range leaves the bounds at 31 / 0 and count 0.
void BoxBounds(Box& box, const int* binList, const Bin* bins);

// Overwrites the 256 palette entries: 1..n with the box averages, all others
// black. `count` pixels of rgb, laid out as `layout` says, and of mask (1
// byte each; null when every pixel is opaque). False only when the working
// memory cannot be had; the palette is then untouched. The same pixels
// always give the same palette.
bool MedianCut(const uint8_t* rgb, const uint8_t* mask, size_t count, uint8_t* palette,
               RgbLayout layout = kInterleavedRgb);

// The same palette from a picture's distinct colours (R << 16 | G << 8 | B)
// and their pixel counts instead of its pixels: the histogram sums are the
// same, gathered in one step per colour rather than per pixel.
bool MedianCutOfColours(const uint32_t* colours, const uint32_t* counts, size_t size, uint8_t* palette);

// Exact-colour lookup over palette entries 1..255: open addressing with
// linear probing, keys R << 16 | G << 8 | B, -1 for an empty slot. With at
// most 255 keys in 512 slots it never fills. Where entries share a colour
// the lowest index is found, as it was stored first on the same probe path.
struct ColourTable {
    int32_t keys[kColourTableSlots];
    uint8_t index[kColourTableSlots];
};

void BuildColourTable(ColourTable* table, const uint8_t* palette);

// The index stored for the colour, or -1 when no entry 1..255 has it.
int FindColour(const ColourTable* table, uint8_t r, uint8_t g, uint8_t b);

// Index 1..255 of the entry nearest to the colour in squared RGB distance;
// the lowest index among equally near entries.
uint8_t NearestColour(const uint8_t* palette, uint8_t r, uint8_t g, uint8_t b);

#endif
