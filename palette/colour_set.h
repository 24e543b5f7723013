// The set of colours a picture's opaque pixels hold, as one bit per 24-bit
// colour, 64 to a word, each word beside the number of colours in the words
// before it (4 MiB in all): every colour of the set has a rank, its place
// among them in ascending order (R << 16 | G << 8 | B), found without a
// search and with one memory access. Arrays indexed by
// rank then hold what the colours need (pixel counts, palette indices) in a
// few bytes per colour the picture has, where a table of all 2^24 colours
// would touch many more pages of memory.
#ifndef PALETTE_COLOUR_SET_H
#define PALETTE_COLOUR_SET_H

#include <stddef.h>
#include <stdint.h>

#include "bit_count.h"
#include "median_cut.h"

enum : uint32_t {
    kColourWords = 1u << 18,  // 2^24 bits
};

struct ColourWord {
    uint64_t bits;        // bit c & 63 of word c >> 6 for colour c
    uint64_t rankBefore;  // the colours in the words before
};

struct ColourSet {
    ColourWord* words;  // kColourWords
    size_t size;        // the number of colours, at most 2^24
};

// A palette index for every colour of a set, by rank.
struct ColourIndices {
    ColourSet set;
    uint8_t* byRank;  // set.size bytes; null when there is nothing
};

// Collects the colours of the `count` pixels laid out as `layout` says whose
// mask byte is not 0 (mask null: all). False, with nothing held, when the
// memory cannot be had.
bool BuildColourSet(const uint8_t* rgb, const uint8_t* mask, size_t count, RgbLayout layout, ColourSet* set);

void FreeColourSet(ColourSet* set);

// Frees the set and the indices; safe on a zeroed record.
void FreeColourIndices(ColourIndices* indices);

inline uint32_t PackColour(uint8_t r, uint8_t g, uint8_t b) { return (uint32_t)r << 16 | (uint32_t)g << 8 | b; }

// The rank of a colour the set holds, its bits counted as Bits does
// (bit_count.h).
template <class Bits>
inline size_t RankWith(const ColourSet& set, uint32_t colour) {
    const uint64_t below = ((uint64_t)1 << (colour & 63)) - 1;
    const ColourWord& word = set.words[colour >> 6];
    return (size_t)word.rankBefore + Bits::Count(word.bits & below);
}

inline size_t RankOf(const ColourSet& set, uint32_t colour) { return RankWith<PortableBits>(set, colour); }

#endif
