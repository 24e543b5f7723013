#include "nearest_search.h"

#include <stdlib.h>
#include <string.h>

namespace {

const int32_t kCellSide = 1 << (8 - kCellBits);  // colour values per cell and channel

int32_t Square(int32_t v) { return v * v; }

// Least and greatest squared distance along one channel from value v to
// the values lo..hi of a cell.
void ChannelDistances(int32_t v, int32_t lo, int32_t hi, int32_t* least, int32_t* greatest) {
    if (v < lo) {
        *least = Square(lo - v);
        *greatest = Square(hi - v);
    } else if (v > hi) {
        *least = Square(v - hi);
        *greatest = Square(v - lo);
    } else {
        *least = 0;
        *greatest = Square(v - lo > hi - v ? v - lo : hi - v);
    }
}

int32_t CellOf(uint8_t r, uint8_t g, uint8_t b) {
    const int shift = 8 - kCellBits;
    return (r >> shift) << (2 * kCellBits) | (g >> shift) << kCellBits | (b >> shift);
}

// Lists the entries that can be nearest to a colour of the cell, sorted by
// least distance; equal least distances keep ascending index order.
void BuildCell(NearestCells* cells, int32_t cell) {
    const int32_t mask = (1 << kCellBits) - 1;
    const int32_t loR = (cell >> (2 * kCellBits)) * kCellSide, loG = ((cell >> kCellBits) & mask) * kCellSide;
    const int32_t loB = (cell & mask) * kCellSide;
    const int32_t span = kCellSide - 1;
    int32_t least[255];
    int32_t bound = 0x7FFFFFFF;  // the smallest greatest distance
    for (int32_t u = 0; u < cells->uniqueCount; ++u) {
        int32_t lr, gr, lg, gg, lb, gb;
        ChannelDistances(cells->uniqueR[u], loR, loR + span, &lr, &gr);
        ChannelDistances(cells->uniqueG[u], loG, loG + span, &lg, &gg);
        ChannelDistances(cells->uniqueB[u], loB, loB + span, &lb, &gb);
        least[u] = lr + lg + lb;
        const int32_t greatest = gr + gg + gb;
        if (greatest < bound) bound = greatest;
    }
    CellCandidate* list = cells->candidates + cells->used;
    int32_t length = 0;
    for (int32_t u = 0; u < cells->uniqueCount; ++u) {
        if (least[u] > bound) continue;
        const CellCandidate candidate = {
            least[u], (uint32_t)cells->uniqueR[u] << 24 | (uint32_t)cells->uniqueG[u] << 16 |
                          (uint32_t)cells->uniqueB[u] << 8 | cells->uniqueIndex[u]};
        int32_t at = length++;
        while (at > 0 && list[at - 1].leastDistance > candidate.leastDistance) {
            list[at] = list[at - 1];
            --at;
        }
        list[at] = candidate;
    }
    cells->cellStart[cell] = cells->used;
    cells->cellLength[cell] = (uint8_t)length;  // at most the 255 unique entries
    cells->cellBound[cell] = bound + 1;
    cells->used += length;
}

}  // namespace

NearestCells* CreateNearestCells(const uint8_t* palette) {
    NearestCells* cells = (NearestCells*)malloc(sizeof(NearestCells));
    if (cells == nullptr) return nullptr;
    cells->candidates = (CellCandidate*)malloc((size_t)kCellCandidates * sizeof(CellCandidate));
    if (cells->candidates == nullptr) {
        free(cells);
        return nullptr;
    }
    ResetNearestCells(cells, palette);
    return cells;
}

void ResetNearestCells(NearestCells* cells, const uint8_t* palette) {
    memcpy(cells->palette, palette, sizeof(cells->palette));
    cells->uniqueCount = 0;
    memset(cells->repeated, 0, sizeof(cells->repeated));
    for (int32_t i = 1; i < 256; ++i) {
        const uint8_t* entry = palette + 3 * i;
        bool repeated = false;
        for (int32_t u = 0; u < cells->uniqueCount && !repeated; ++u) {
            repeated = cells->uniqueR[u] == entry[0] && cells->uniqueG[u] == entry[1] && cells->uniqueB[u] == entry[2];
            if (repeated) cells->repeated[cells->uniqueIndex[u]] = true;
        }
        if (repeated) continue;
        const int32_t u = cells->uniqueCount++;
        cells->uniqueR[u] = entry[0];
        cells->uniqueG[u] = entry[1];
        cells->uniqueB[u] = entry[2];
        cells->uniqueIndex[u] = (uint8_t)i;
    }
    for (int32_t c = 0; c < kCellCount; ++c) cells->cellStart[c] = -1;
    cells->used = 0;
}

void FreeNearestCells(NearestCells* cells) {
    if (cells == nullptr) return;
    free(cells->candidates);
    free(cells);
}

namespace {

// Scans the cell's list from a best distance and index already found.
uint8_t Search(NearestCells* cells, int32_t r, int32_t g, int32_t b, int32_t best, uint32_t bestIndex,
               uint32_t* distance) {
    const int32_t cell = CellOf((uint8_t)r, (uint8_t)g, (uint8_t)b);
    if (cells->cellStart[cell] < 0) BuildCell(cells, cell);
    const CellCandidate* list = cells->candidates + cells->cellStart[cell];
    const int32_t length = cells->cellLength[cell];
    for (int32_t k = 0; k < length && list[k].leastDistance <= best; ++k) {
        const uint32_t e = list[k].entry;
        const int32_t d = Square(r - (int32_t)(e >> 24)) + Square(g - (int32_t)((e >> 16) & 0xFF)) +
                          Square(b - (int32_t)((e >> 8) & 0xFF));
        const uint32_t index = e & 0xFF;
        if (d < best || (d == best && index < bestIndex)) {
            best = d;
            bestIndex = index;
        }
    }
    *distance = (uint32_t)best;
    return (uint8_t)bestIndex;
}

}  // namespace

uint8_t FindNearestInCells(NearestCells* cells, uint8_t r, uint8_t g, uint8_t b) {
    uint32_t distance;
    return Search(cells, r, g, b, 0x7FFFFFFF, 256, &distance);
}

uint8_t FindNearestAndRunnerUp(NearestCells* cells, uint32_t colour, uint32_t* distance, uint32_t* othersFrom) {
    const int32_t r = (int32_t)(colour >> 16), g = (int32_t)((colour >> 8) & 0xFF), b = (int32_t)(colour & 0xFF);
    const int32_t cell = CellOf((uint8_t)r, (uint8_t)g, (uint8_t)b);
    if (cells->cellStart[cell] < 0) BuildCell(cells, cell);
    const CellCandidate* list = cells->candidates + cells->cellStart[cell];
    const int32_t length = cells->cellLength[cell];
    int32_t best = 0x7FFFFFFF, second = 0x7FFFFFFF;
    uint32_t bestIndex = 256;
    int32_t k = 0;
    for (; k < length && list[k].leastDistance <= second; ++k) {
        const uint32_t e = list[k].entry;
        const int32_t d = Square(r - (int32_t)(e >> 24)) + Square(g - (int32_t)((e >> 16) & 0xFF)) +
                          Square(b - (int32_t)((e >> 8) & 0xFF));
        const uint32_t index = e & 0xFF;
        if (d < best || (d == best && index < bestIndex)) {
            second = best;
            best = d;
            bestIndex = index;
        } else if (d < second) {
            second = d;
        }
    }
    // The entries not measured are no nearer than their least distance to
    // the cell, the unlisted ones than the cell's bound.
    const int32_t rest = k < length ? list[k].leastDistance : cells->cellBound[cell];
    *distance = (uint32_t)best;
    *othersFrom = cells->repeated[bestIndex] ? (uint32_t)best : (uint32_t)(second < rest ? second : rest);
    return (uint8_t)bestIndex;
}
