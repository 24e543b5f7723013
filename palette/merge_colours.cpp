#include "merge_colours.h"

#include <stdlib.h>
#include <string.h>

namespace {

// The clusters, one slot per distinct colour. `live` lists the slots still
// in use; a merge moves the last of them into the place of the one that goes.
struct Clusters {
    double* weight;   // pixel count
    double* meanR;
    double* meanG;
    double* meanB;
    uint64_t* sums;   // count, then the R, G and B sums, four per slot (exact means at the end)
    int32_t* nearest; // the slot whose merge with this one costs least
    double* cost;     // that merge's cost
    int32_t* live;
    int32_t liveCount;
};

double MergeCost(const Clusters& c, int32_t a, int32_t b) {
    const double dr = c.meanR[a] - c.meanR[b], dg = c.meanG[a] - c.meanG[b], db = c.meanB[a] - c.meanB[b];
    return c.weight[a] * c.weight[b] / (c.weight[a] + c.weight[b]) * (dr * dr + dg * dg + db * db);
}

// The live slot whose merge with `a` costs least (the first on equal costs).
void FindNearest(Clusters& c, int32_t a) {
    double best = -1;
    int32_t bestSlot = -1;
    for (int32_t k = 0; k < c.liveCount; ++k) {
        const int32_t b = c.live[k];
        if (b == a) continue;
        const double cost = MergeCost(c, a, b);
        if (bestSlot < 0 || cost < best) {
            best = cost;
            bestSlot = b;
        }
    }
    c.nearest[a] = bestSlot;
    c.cost[a] = best;
}

// Slot b joins slot a and leaves the live list.
void Merge(Clusters& c, int32_t a, int32_t b, int32_t bPosition) {
    const double w = c.weight[a] + c.weight[b];
    c.meanR[a] = (c.meanR[a] * c.weight[a] + c.meanR[b] * c.weight[b]) / w;
    c.meanG[a] = (c.meanG[a] * c.weight[a] + c.meanG[b] * c.weight[b]) / w;
    c.meanB[a] = (c.meanB[a] * c.weight[a] + c.meanB[b] * c.weight[b]) / w;
    c.weight[a] = w;
    for (int k = 0; k < 4; ++k) c.sums[4 * a + k] += c.sums[4 * b + k];
    c.live[bPosition] = c.live[--c.liveCount];
}

// One merge: the cheapest pair goes together; the slots whose nearest was
// one of the two look again. Ward's cost is reducible (a merged cluster is
// never nearer to a third than the nearer of its parts was), so no other
// slot's nearest can change.
void MergeCheapestPair(Clusters& c) {
    int32_t aPosition = 0;
    for (int32_t k = 1; k < c.liveCount; ++k)
        if (c.cost[c.live[k]] < c.cost[c.live[aPosition]]) aPosition = k;
    const int32_t a = c.live[aPosition], b = c.nearest[a];
    int32_t bPosition = 0;
    while (c.live[bPosition] != b) ++bPosition;
    Merge(c, a, b, bPosition);
    FindNearest(c, a);
    for (int32_t k = 0; k < c.liveCount; ++k) {
        const int32_t s = c.live[k];
        if (s != a && (c.nearest[s] == a || c.nearest[s] == b)) FindNearest(c, s);
    }
}

uint8_t RoundedMean(uint64_t sum, uint64_t count) { return (uint8_t)((sum + (count >> 1)) / count); }

}  // namespace

bool MergeColours(const ColourCounts& counts, uint8_t* palette) {
    // At most kMergeLimit slots of 80 bytes: no size overflows.
    const size_t n = counts.size;
    void* block = malloc(n * (5 * sizeof(double) + 4 * sizeof(uint64_t) + 2 * sizeof(int32_t)));
    if (block == nullptr) return false;
    Clusters c;
    c.weight = (double*)block;
    c.meanR = c.weight + n;
    c.meanG = c.meanR + n;
    c.meanB = c.meanG + n;
    c.cost = c.meanB + n;
    c.sums = (uint64_t*)(c.cost + n);
    c.nearest = (int32_t*)(c.sums + 4 * n);
    c.live = c.nearest + n;
    c.liveCount = (int32_t)n;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t colour = counts.colours[i], count = counts.counts[i];
        c.weight[i] = count;
        c.meanR[i] = colour >> 16;
        c.meanG[i] = (colour >> 8) & 0xFF;
        c.meanB[i] = colour & 0xFF;
        c.sums[4 * i] = count;
        c.sums[4 * i + 1] = (uint64_t)(colour >> 16) * count;
        c.sums[4 * i + 2] = (uint64_t)((colour >> 8) & 0xFF) * count;
        c.sums[4 * i + 3] = (uint64_t)(colour & 0xFF) * count;
        c.live[i] = (int32_t)i;
    }
    if (n > 1)
        for (size_t i = 0; i < n; ++i) FindNearest(c, (int32_t)i);
    while (c.liveCount > 255) MergeCheapestPair(c);

    memset(palette, 0, 768);
    for (int32_t k = 0; k < c.liveCount; ++k) {
        const uint64_t* s = c.sums + 4 * c.live[k];
        uint8_t* entry = palette + 3 * (k + 1);
        entry[0] = RoundedMean(s[1], s[0]);
        entry[1] = RoundedMean(s[2], s[0]);
        entry[2] = RoundedMean(s[3], s[0]);
    }
    free(block);
    return true;
}
