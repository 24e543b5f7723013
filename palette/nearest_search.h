// A nearest-colour search over palette entries 1..255 that gives exactly
// NearestColour's answer (the smallest squared RGB distance, the lowest
// index among equally near entries) at a fraction of its cost.
//
// The colour cube is cut into 16 x 16 x 16 cells of 16 values per channel.
// The first lookup in a cell lists the entries that can be nearest to some
// colour in it: those whose least distance to the cell is at most the
// smallest greatest distance of any entry (no colour in the cell is farther
// than that from its nearest entry). The list is kept sorted by least
// distance, so a lookup stops at the first entry that cannot come closer
// than the best found. An entry whose colour repeats a lower entry's never
// wins and is left out.
#ifndef PALETTE_NEAREST_SEARCH_H
#define PALETTE_NEAREST_SEARCH_H

#include <stdint.h>

enum : int32_t {
    kCellBits = 4,                            // 4 bits per channel choose the cell
    kCellCount = 1 << (3 * kCellBits),        // 4096 cells
    kCellCandidates = kCellCount * 255,       // room for every entry in every cell
};

// One entry a cell keeps: its least distance to the cell, then its colour
// and index packed as R << 24 | G << 16 | B << 8 | index.
struct CellCandidate {
    int32_t leastDistance;
    uint32_t entry;
};

struct NearestCells {
    uint8_t palette[768];  // a copy of the palette searched
    // Entries 1..255 whose colour no lower entry has, in ascending order.
    int32_t uniqueR[255];
    int32_t uniqueG[255];
    int32_t uniqueB[255];
    uint8_t uniqueIndex[255];
    int32_t uniqueCount;
    bool repeated[256];  // by index: a higher entry has the same colour
    int32_t cellStart[kCellCount];  // -1 while the cell's list is not made
    uint8_t cellLength[kCellCount];
    int32_t cellBound[kCellCount];  // no unlisted entry is this near to a colour of the cell
    int32_t used;               // candidates taken from `candidates` so far
    CellCandidate* candidates;  // kCellCandidates, from the C allocator
};

// Null when the memory cannot be had. The search keeps what it needs of the
// palette's entries 1..255 (entry 0 takes no part); the palette may change
// or go afterwards.
NearestCells* CreateNearestCells(const uint8_t* palette);

// Starts over on another palette, keeping the memory.
void ResetNearestCells(NearestCells* cells, const uint8_t* palette);

void FreeNearestCells(NearestCells* cells);

// Index 1..255 of the entry nearest to the colour; NearestColour's answer.
uint8_t FindNearestInCells(NearestCells* cells, uint8_t r, uint8_t g, uint8_t b);

// NearestColour's answer for colour R << 16 | G << 8 | B with its squared
// distance, and a squared distance that no other entry comes nearer than
// (the answer's own distance when another entry is as near, or has the
// answer's colour).
uint8_t FindNearestAndRunnerUp(NearestCells* cells, uint32_t colour, uint32_t* distance, uint32_t* othersFrom);

#endif
