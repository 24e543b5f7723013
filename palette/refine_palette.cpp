#include "refine_palette.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "nearest_search.h"

namespace {

// What one round gathers for each entry: its colours' pixel count and
// channel sums (at most 900,000,000 x 255 each).
struct EntrySums {
    uint64_t count;
    uint64_t r;
    uint64_t g;
    uint64_t b;
};

uint32_t Red(uint32_t colour) { return colour >> 16; }
uint32_t Green(uint32_t colour) { return (colour >> 8) & 0xFF; }
uint32_t Blue(uint32_t colour) { return colour & 0xFF; }

// Squared distance of a colour to palette entry j.
uint32_t Distance(uint32_t colour, const uint8_t* palette, uint8_t j) {
    const int32_t dr = (int32_t)Red(colour) - palette[3 * j], dg = (int32_t)Green(colour) - palette[3 * j + 1];
    const int32_t db = (int32_t)Blue(colour) - palette[3 * j + 2];
    return (uint32_t)(dr * dr + dg * dg + db * db);  // at most 3 x 255^2
}

// The two greatest distances (Euclidean) that entries went in the last
// move: a colour's distance to any entry but its own shrank by at most the
// greatest move among the others.
struct Moves {
    float most;
    float second;
    int32_t mostEntry;
};

void MeasureMoves(const uint8_t* before, const uint8_t* after, Moves* moves) {
    moves->most = moves->second = 0;
    moves->mostEntry = 0;
    for (int32_t j = 1; j < 256; ++j) {
        float squares = 0;
        for (int c = 0; c < 3; ++c) {
            const float d = (float)before[3 * j + c] - (float)after[3 * j + c];
            squares += d * d;
        }
        const float by = sqrtf(squares);
        if (by > moves->most) {
            moves->second = moves->most;
            moves->most = by;
            moves->mostEntry = j;
        } else if (by > moves->second) {
            moves->second = by;
        }
    }
}

// Each entry's squared distance to the nearest other entry, and its root.
// A colour whose squared distance to its entry is below a quarter of that
// is nearer to it than to any other (the triangle inequality), strictly, so
// the entry is NearestColour's answer without a search.
struct Gaps {
    uint32_t squared[256];
    float root[256];
};

void MeasureGaps(const uint8_t* palette, Gaps* gaps) {
    for (int32_t j = 1; j < 256; ++j) gaps->squared[j] = 0xFFFFFFFFu;
    for (int32_t j = 1; j < 256; ++j) {
        const uint32_t colour = (uint32_t)palette[3 * j] << 16 | (uint32_t)palette[3 * j + 1] << 8 | palette[3 * j + 2];
        for (int32_t k = j + 1; k < 256; ++k) {
            const uint32_t d = Distance(colour, palette, (uint8_t)k);
            if (d < gaps->squared[j]) gaps->squared[j] = d;
            if (d < gaps->squared[k]) gaps->squared[k] = d;
        }
    }
    for (int32_t j = 1; j < 256; ++j) gaps->root[j] = sqrtf((float)gaps->squared[j]);
}

// Rounding of the float bounds, far above a float's error at these sizes.
const float kSlack = 0.01f;

// Whether colour i keeps entry j, at squared distance `distance`, without a
// search, with its bound brought up to date: the entry is strictly nearest
// when the colour lies within half the entry's gap, or nearer than the
// bound the last search left, less how far the other entries have moved
// since.
bool KeepsEntry(const Moves& moves, const Gaps& gaps, uint8_t j, uint32_t distance, float* others) {
    const float bound = *others - (j == moves.mostEntry ? moves.second : moves.most) - kSlack;
    if ((uint64_t)4 * distance < gaps.squared[j]) {
        const float fresh = gaps.root[j] - sqrtf((float)distance) - kSlack;
        *others = fresh > bound ? fresh : bound;
        return true;
    }
    *others = bound;
    return bound > 0 && (float)distance < bound * bound;
}

// Each colour to its nearest entry, noted in `nearest`; returns the squared
// error, which fits: at most 900,000,000 pixels x 195,075. `others` holds,
// per colour, a distance that no entry but its own comes nearer than; with
// `moves` and `gaps` (null in the first round) a colour that KeepsEntry
// keeps its entry without a search.
uint64_t Assign(const ColourCounts& counts, NearestCells* cells, const uint8_t* palette, const Moves* moves,
                const Gaps* gaps, uint8_t* nearest, float* others, EntrySums* sums) {
    memset(sums, 0, 256 * sizeof(EntrySums));
    uint64_t error = 0;
    for (size_t i = 0; i < counts.size; ++i) {
        const uint32_t colour = counts.colours[i], count = counts.counts[i];
        uint8_t j = nearest[i];
        uint32_t distance = 0;
        bool kept = false;
        if (moves != nullptr) {
            distance = Distance(colour, palette, j);
            kept = KeepsEntry(*moves, *gaps, j, distance, &others[i]);
        }
        if (!kept) {
            uint32_t othersFrom;
            j = FindNearestAndRunnerUp(cells, colour, &distance, &othersFrom);
            nearest[i] = j;
            others[i] = sqrtf((float)othersFrom);
        }
        EntrySums& s = sums[j];
        s.count += count;
        s.r += (uint64_t)Red(colour) * count;
        s.g += (uint64_t)Green(colour) * count;
        s.b += (uint64_t)Blue(colour) * count;
        error += (uint64_t)distance * count;
    }
    return error;
}

// The colours with the greatest error times pixel count, at most `wanted`
// (<= 255) of them and only those with an error at all, greatest first: a
// small min-heap over one pass.
int32_t WorstColours(const ColourCounts& counts, const uint8_t* nearest, const uint8_t* palette, int32_t wanted,
                     uint32_t* worst) {
    uint64_t heapError[255];
    uint32_t heapColour[255];
    int32_t held = 0;
    for (size_t i = 0; i < counts.size; ++i) {
        const uint64_t error = (uint64_t)Distance(counts.colours[i], palette, nearest[i]) * counts.counts[i];
        if (error == 0 || (held == wanted && error <= heapError[0])) continue;
        int32_t at;
        if (held < wanted) {
            at = held++;
            while (at > 0 && heapError[(at - 1) / 2] > error) {  // sift up
                heapError[at] = heapError[(at - 1) / 2];
                heapColour[at] = heapColour[(at - 1) / 2];
                at = (at - 1) / 2;
            }
        } else {
            at = 0;  // replaces the least, sifts down
            for (;;) {
                int32_t child = 2 * at + 1;
                if (child >= held) break;
                if (child + 1 < held && heapError[child + 1] < heapError[child]) ++child;
                if (heapError[child] >= error) break;
                heapError[at] = heapError[child];
                heapColour[at] = heapColour[child];
                at = child;
            }
        }
        heapError[at] = error;
        heapColour[at] = counts.colours[i];
    }
    // Greatest first: repeatedly take the largest of what is left.
    for (int32_t k = 0; k < held; ++k) {
        int32_t largest = 0;
        for (int32_t h = 1; h < held - k; ++h)
            if (heapError[h] > heapError[largest]) largest = h;
        worst[k] = heapColour[largest];
        heapError[largest] = heapError[held - k - 1];
        heapColour[largest] = heapColour[held - k - 1];
    }
    return held;
}

void SetEntry(uint8_t* palette, int32_t j, uint32_t r, uint32_t g, uint32_t b, bool* moved) {
    uint8_t* entry = palette + 3 * j;
    if (entry[0] != r || entry[1] != g || entry[2] != b) *moved = true;
    entry[0] = (uint8_t)r;
    entry[1] = (uint8_t)g;
    entry[2] = (uint8_t)b;
}

// Entries that colours chose go to their rounded mean; the others to the
// worst served colours. True when any entry changed.
bool MoveEntries(const ColourCounts& counts, const uint8_t* nearest, const EntrySums* sums, uint8_t* palette) {
    int32_t idle[255];
    int32_t idleCount = 0;
    for (int32_t j = 1; j < 256; ++j)
        if (sums[j].count == 0) idle[idleCount++] = j;
    uint32_t worst[255];
    const int32_t worstCount = idleCount == 0 ? 0 : WorstColours(counts, nearest, palette, idleCount, worst);
    bool moved = false;
    for (int32_t j = 1; j < 256; ++j) {
        const EntrySums& s = sums[j];
        const uint64_t c = s.count, half = c >> 1;
        if (c != 0)
            SetEntry(palette, j, (uint32_t)((s.r + half) / c), (uint32_t)((s.g + half) / c),
                     (uint32_t)((s.b + half) / c), &moved);
    }
    for (int32_t k = 0; k < worstCount; ++k)
        SetEntry(palette, idle[k], Red(worst[k]), Green(worst[k]), Blue(worst[k]), &moved);
    return moved;
}

}  // namespace

Refinement RefinePalette(const ColourCounts& counts, uint8_t* palette, uint8_t* nearest, uint64_t* error) {
    // At most 2^24 colours of 4 bytes.
    float* others = (float*)malloc((counts.size != 0 ? counts.size : 1) * sizeof(float));
    NearestCells* cells = others != nullptr ? CreateNearestCells(palette) : nullptr;
    if (cells == nullptr) {
        free(others);
        return Refinement::noMemory;
    }
    uint8_t work[768], before[768];
    memcpy(work, palette, sizeof(work));
    EntrySums sums[256];
    Moves moves;
    Gaps gaps;
    bool anyMoved = false;
    for (int round = 1;; ++round) {
        if (round > 1) ResetNearestCells(cells, work);
        const bool first = round == 1;
        *error = Assign(counts, cells, work, first ? nullptr : &moves, first ? nullptr : &gaps, nearest, others, sums);
        memcpy(before, work, sizeof(before));
        if (round == kMaxRefineRounds || !MoveEntries(counts, nearest, sums, work)) break;
        MeasureMoves(before, work, &moves);
        MeasureGaps(work, &gaps);
        anyMoved = true;
    }
    FreeNearestCells(cells);
    free(others);
    memcpy(palette, work, sizeof(work));
    return anyMoved ? Refinement::moved : Refinement::unchanged;
}

bool PaletteError(const ColourCounts& counts, const uint8_t* palette, uint8_t* nearest, uint64_t* error) {
    NearestCells* cells = CreateNearestCells(palette);
    if (cells == nullptr) return false;
    *error = 0;
    for (size_t i = 0; i < counts.size; ++i) {
        const uint32_t colour = counts.colours[i];
        nearest[i] = FindNearestInCells(cells, (uint8_t)Red(colour), (uint8_t)Green(colour), (uint8_t)Blue(colour));
        *error += (uint64_t)Distance(colour, palette, nearest[i]) * counts.counts[i];
    }
    FreeNearestCells(cells);
    return true;
}
