#include "map_colours.h"

#include <stdlib.h>

#include "median_cut.h"
#include "nearest_search.h"

namespace {

// One byte per 24-bit colour: the index rules 4 and 5 give it, 0 while not
// yet known (those rules never give 0). Worth its 16 MiB only for pictures
// with many pixels; a small picture costs at most 64 Ki full scans.
const size_t kMemoColours = (size_t)1 << 24;
const size_t kMemoFromPixels = (size_t)1 << 16;

bool SameColour(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Palette entries 1..255 as separate channel arrays (lane j is entry j + 1;
// lane 255 repeats entry 1 and so never wins), laid out so that the
// distance loop runs over whole vectors. Gives exactly NearestColour's
// answer: the smallest distance, and the lowest entry among equals. The
// lanes are floats because every vector unit multiplies those; the
// distances are whole numbers below 2^24, which a float holds exactly.
struct NearestSearch {
    float r[256];
    float g[256];
    float b[256];
};

void BuildNearestSearch(NearestSearch* search, const uint8_t* palette) {
    for (int j = 0; j < 256; ++j) {
        const uint8_t* entry = palette + 3 * (j < 255 ? j + 1 : 1);
        search->r[j] = (float)entry[0];
        search->g[j] = (float)entry[1];
        search->b[j] = (float)entry[2];
    }
}

uint8_t FindNearest(const NearestSearch& search, const uint8_t* p) {
    float distance[256];
    float r = p[0], g = p[1], b = p[2];
    for (int j = 0; j < 256; ++j) {
        float dr = r - search.r[j], dg = g - search.g[j], db = b - search.b[j];
        distance[j] = dr * dr + dg * dg + db * db;  // at most 3 x 255^2
    }
    // Eight running minima side by side, then one: vector-friendly.
    float least8[8];
    for (int k = 0; k < 8; ++k) least8[k] = distance[k];
    for (int j = 8; j < 256; j += 8)
        for (int k = 0; k < 8; ++k) least8[k] = distance[j + k] < least8[k] ? distance[j + k] : least8[k];
    float least = least8[0];
    for (int k = 1; k < 8; ++k) least = least8[k] < least ? least8[k] : least;
    int lane = 0;
    while (distance[lane] != least) ++lane;
    return (uint8_t)(lane + 1);
}

// The two nearest-colour searches: the cells, made at the first colour
// that the palette lacks, or the scan of every entry when the cells'
// memory cannot be had. Both give NearestColour's answer.
struct Searches {
    const uint8_t* palette;
    NearestCells* cells = nullptr;
    bool cellsTried = false;
    NearestSearch scan;
    ~Searches() { FreeNearestCells(cells); }
};

uint8_t Nearest(Searches& searches, const uint8_t* p) {
    if (!searches.cellsTried) {
        searches.cellsTried = true;
        searches.cells = CreateNearestCells(searches.palette);
    }
    if (searches.cells != nullptr) return FindNearestInCells(searches.cells, p[0], p[1], p[2]);
    return FindNearest(searches.scan, p);
}

// The lowest entry 1..255 with exactly the colour, else the nearest one:
// both are pure functions of the colour over this pass's palette.
uint8_t MatchColour(const ColourTable& table, Searches& searches, const uint8_t* p) {
    int exact = FindColour(&table, p[0], p[1], p[2]);
    if (exact >= 0) return (uint8_t)exact;
    return Nearest(searches, p);
}

// A new document's pixels (no revert indices, entry 0 no colour): 0 for a
// transparent one, else the index `known` holds for its colour; a run of
// one colour is looked up once.
template <class Bits>
STI_INLINE_LOOP void MapKnownWith(const ColourIndices& known, const uint8_t* rgb, const uint8_t* mask, size_t count,
                                  RgbLayout layout, uint8_t* indices) {
    const size_t step = layout.channelStep, pixelStep = layout.pixelStep;
    uint32_t lastColour = 0xFFFFFFFFu;
    uint8_t lastIndex = 0;
    for (size_t i = 0; i < count; ++i) {
        if (mask != nullptr && mask[i] == 0) {
            indices[i] = 0;
            continue;
        }
        const uint8_t* at = rgb + i * pixelStep;
        const uint32_t colour = PackColour(at[0], at[step], at[2 * step]);
        if (colour != lastColour) {
            lastColour = colour;
            lastIndex = known.byRank[RankWith<Bits>(known.set, colour)];
        }
        indices[i] = lastIndex;
    }
}

STI_POPCNT_TARGET void MapKnownByInstruction(const ColourIndices& known, const uint8_t* rgb, const uint8_t* mask,
                                             size_t count, RgbLayout layout, uint8_t* indices) {
    MapKnownWith<InstructionBits>(known, rgb, mask, count, layout, indices);
}

}  // namespace

MappingCounts MapColours(const ColourMapping& mapping, uint8_t* indices) {
    MappingCounts counts = {0, 0, 0};
    const ColourIndices* const known = mapping.known;
    if (known != nullptr && mapping.revertIndices == nullptr && !mapping.countsEntryZero) {
        if (BitCountInstruction())
            MapKnownByInstruction(*known, mapping.rgb, mapping.mask, mapping.count, mapping.layout, indices);
        else
            MapKnownWith<PortableBits>(*known, mapping.rgb, mapping.mask, mapping.count, mapping.layout, indices);
        return counts;
    }
    ColourTable table;
    BuildColourTable(&table, mapping.palette);
    Searches search;
    search.palette = mapping.palette;
    BuildNearestSearch(&search.scan, mapping.palette);
    uint8_t* memo = nullptr;
    if (known == nullptr && mapping.count >= kMemoFromPixels) memo = (uint8_t*)calloc(kMemoColours, 1);

    // Locals, not the record's fields: stores through `indices` could change
    // those as far as the compiler knows, which would cost a reload each.
    const uint8_t* const rgb = mapping.rgb;
    const uint8_t* const mask = mapping.mask;
    const uint8_t* const revertIndices = mapping.revertIndices;
    const uint8_t* const present = mapping.revertPresent;
    const uint8_t* const palette = mapping.palette;
    const size_t count = mapping.count;
    const size_t step = mapping.layout.channelStep;
    const size_t pixelStep = mapping.layout.pixelStep;
    const bool keepsIndexZero = mapping.keepsIndexZero;
    const bool countsEntryZero = mapping.countsEntryZero;
    for (size_t i = 0; i < count; ++i) {
        const bool hasOld = revertIndices != nullptr && (present == nullptr || present[i] != 0);
        if (mask != nullptr && mask[i] == 0) {
            if (hasOld && revertIndices[i] == 0) counts.unchanged += 1;
            indices[i] = 0;
            continue;
        }
        const uint8_t* at = rgb + i * pixelStep;
        const uint8_t p[3] = {at[0], at[step], at[2 * step]};
        if (hasOld) {
            uint8_t r = revertIndices[i];
            if ((r != 0 || keepsIndexZero) && SameColour(palette + 3 * r, p)) {
                indices[i] = r;
                counts.unchanged += 1;
                continue;
            }
            if (r == 0) counts.madeOpaque += 1;
            else if (countsEntryZero && SameColour(palette, p)) counts.entryZeroOpaque += 1;
        } else if (countsEntryZero && SameColour(palette, p)) {
            counts.entryZeroOpaque += 1;
        }
        if (known != nullptr) {
            indices[i] = known->byRank[RankOf(known->set, PackColour(p[0], p[1], p[2]))];
            continue;
        }
        if (memo == nullptr) {
            indices[i] = MatchColour(table, search, p);
            continue;
        }
        uint8_t& remembered = memo[((size_t)p[0] << 16) | ((size_t)p[1] << 8) | p[2]];
        if (remembered == 0) remembered = MatchColour(table, search, p);
        indices[i] = remembered;
    }
    free(memo);
    return counts;
}
