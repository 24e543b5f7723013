#include "median_cut.h"

#include <stdlib.h>
#include <string.h>

namespace {

int Red5(int bin) { return (bin >> 10) & 31; }
int Green5(int bin) { return (bin >> 5) & 31; }
int Blue5(int bin) { return bin & 31; }

// The working memory of one MedianCut call, released on every way out.
struct CutMemory {
    Bin* bins = nullptr;      // kBinCount zeroed bins
    int* binList = nullptr;   // kBinCount positions, then kBinCount of sort scratch
    Box* boxes = nullptr;     // kMaxBoxes + 1 boxes
    ~CutMemory() {
        free(bins);
        free(binList);
        free(boxes);
    }
};

// Adds `length` pixels of one colour, R << 16 | G << 8 | B, to its bin.
void AddPixels(Bin* bins, uint32_t colour, uint32_t length) {
    const uint32_t r = colour >> 16, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    Bin& bin = bins[(r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3)];
    bin.count += length;
    bin.sumR += (uint64_t)r * length;
    bin.sumG += (uint64_t)g * length;
    bin.sumB += (uint64_t)b * length;
}

// Consecutive opaque pixels of one colour (transparent ones between them
// aside) go into their bin at once: in flat areas a pixel costs a compare,
// not four additions in memory, each waiting for the one before.
void FillHistogram(Bin* bins, const uint8_t* rgb, RgbLayout layout, const uint8_t* mask, size_t count) {
    const size_t step = layout.channelStep;
    uint32_t runColour = 0;
    uint32_t runLength = 0;  // at most count, 30000 x 30000
    for (size_t i = 0; i < count; ++i) {
        if (mask != nullptr && mask[i] == 0) continue;
        const uint8_t* p = rgb + i * layout.pixelStep;
        const uint32_t colour = (uint32_t)p[0] << 16 | (uint32_t)p[step] << 8 | p[2 * step];
        if (colour != runColour) {
            AddPixels(bins, runColour, runLength);
            runColour = colour;
            runLength = 0;
        }
        runLength += 1;
    }
    AddPixels(bins, runColour, runLength);
}

// The box with at least two bins and the largest count, the lowest number
// on equal counts; -1 when no box can be split.
int ChooseBox(const Box* boxes, int boxCount) {
    int chosen = -1;
    uint32_t best = 1;
    for (int i = 0; i < boxCount; ++i) {
        if (boxes[i].end - boxes[i].begin > 1 && boxes[i].count > best) {
            best = boxes[i].count;
            chosen = i;
        }
    }
    return chosen;
}

// Bit position of the channel to cut along: green wins ties, then blue; red
// only when its range is strictly the largest.
int ChooseChannelShift(const Box& box) {
    int red = box.maxR - box.minR;
    int green = box.maxG - box.minG;
    int blue = box.maxB - box.minB;
    if (green >= red && green >= blue) return 5;
    if (blue >= red && blue >= green) return 0;
    return 10;
}

// Stable counting sort of binList[begin, end) by one 5-bit channel value:
// equal values keep their order, as an insertion sort would leave them.
void SortByChannel(int* binList, int* scratch, int begin, int end, int shift) {
    int start[33] = {0};
    for (int p = begin; p < end; ++p) start[((binList[p] >> shift) & 31) + 1] += 1;
    for (int v = 1; v <= 32; ++v) start[v] += start[v - 1];
    for (int p = begin; p < end; ++p) scratch[start[(binList[p] >> shift) & 31]++] = binList[p];
    memcpy(binList + begin, scratch, (size_t)(end - begin) * sizeof(int));
}

// First position s such that the bins before it hold more than half the
// box's pixels, the last bin never counted; -1 when the last bin alone holds
// at least half.
int FindSplit(const Box& box, const int* binList, const Bin* bins) {
    uint32_t half = box.count >> 1;
    uint32_t total = 0;  // at most box.count, which fits 32 bits
    for (int p = box.begin; p < box.end - 1; ++p) {
        total += bins[binList[p]].count;
        if (total > half) return p + 1;
    }
    return -1;
}

// Splits boxes until 255 exist or none has two bins. A chosen box without a
// split position (its last bin holds at least half of its pixels: a
// dominant colour, or two equally filled bins) gives up its last bin alone
// as the new box, so both parts keep a bin and the loop goes on. Returns
// the count.
int SplitBoxes(Box* boxes, int* binList, int* scratch, const Bin* bins, int binCount) {
    boxes[0].begin = 0;
    boxes[0].end = binCount;
    BoxBounds(boxes[0], binList, bins);
    int boxCount = 1;
    while (boxCount < kMaxBoxes) {
        int chosen = ChooseBox(boxes, boxCount);
        if (chosen < 0) break;
        Box& box = boxes[chosen];
        SortByChannel(binList, scratch, box.begin, box.end, ChooseChannelShift(box));
        int split = FindSplit(box, binList, bins);
        if (split < 0) split = box.end - 1;
        Box& added = boxes[boxCount];
        added.begin = split;
        added.end = box.end;
        box.end = split;
        BoxBounds(box, binList, bins);
        BoxBounds(added, binList, bins);
        boxCount += 1;
    }
    return boxCount;
}

// Entry i + 1 := the average colour of box i, rounded to nearest, halves up.
void WriteAverages(uint8_t* palette, const Box* boxes, int boxCount, const int* binList, const Bin* bins) {
    for (int i = 0; i < boxCount; ++i) {
        uint32_t c = 0;
        uint64_t r = 0, g = 0, b = 0;
        for (int p = boxes[i].begin; p < boxes[i].end; ++p) {
            const Bin& bin = bins[binList[p]];
            c += bin.count;
            r += bin.sumR;
            g += bin.sumG;
            b += bin.sumB;
        }
        if (c == 0) continue;
        uint8_t* entry = palette + 3 * (i + 1);
        entry[0] = (uint8_t)((r + (c >> 1)) / c);
        entry[1] = (uint8_t)((g + (c >> 1)) / c);
        entry[2] = (uint8_t)((b + (c >> 1)) / c);
    }
}

// Cuts the filled histogram into boxes and writes their averages.
void CutHistogram(CutMemory& memory, uint8_t* palette) {
    int binCount = 0;
    for (int c = 0; c < kBinCount; ++c) {
        if (memory.bins[c].count != 0) memory.binList[binCount++] = c;
    }
    memset(palette, 0, 768);
    if (binCount == 0) return;

    int* scratch = memory.binList + kBinCount;
    int boxCount = SplitBoxes(memory.boxes, memory.binList, scratch, memory.bins, binCount);
    WriteAverages(palette, memory.boxes, boxCount, memory.binList, memory.bins);
}

bool AllocateCutMemory(CutMemory& memory) {
    memory.bins = (Bin*)calloc(kBinCount, sizeof(Bin));
    memory.binList = (int*)malloc(2 * (size_t)kBinCount * sizeof(int));
    memory.boxes = (Box*)calloc(kMaxBoxes + 1, sizeof(Box));
    return memory.bins != nullptr && memory.binList != nullptr && memory.boxes != nullptr;
}

}  // namespace

void BoxBounds(Box& box, const int* binList, const Bin* bins) {
    box.minR = box.minG = box.minB = 31;
    box.maxR = box.maxG = box.maxB = 0;
    box.count = 0;
    for (int p = box.begin; p < box.end; ++p) {
        int c = binList[p];
        int r = Red5(c), g = Green5(c), b = Blue5(c);
        if (r < box.minR) box.minR = r;
        if (r > box.maxR) box.maxR = r;
        if (g < box.minG) box.minG = g;
        if (g > box.maxG) box.maxG = g;
        if (b < box.minB) box.minB = b;
        if (b > box.maxB) box.maxB = b;
        box.count += bins[c].count;
    }
}

bool MedianCut(const uint8_t* rgb, const uint8_t* mask, size_t count, uint8_t* palette, RgbLayout layout) {
    CutMemory memory;
    if (!AllocateCutMemory(memory)) return false;
    FillHistogram(memory.bins, rgb, layout, mask, count);
    CutHistogram(memory, palette);
    return true;
}

bool MedianCutOfColours(const uint32_t* colours, const uint32_t* counts, size_t size, uint8_t* palette) {
    CutMemory memory;
    if (!AllocateCutMemory(memory)) return false;
    for (size_t i = 0; i < size; ++i) AddPixels(memory.bins, colours[i], counts[i]);
    CutHistogram(memory, palette);
    return true;
}

namespace {

int32_t ColourKey(uint8_t r, uint8_t g, uint8_t b) { return ((int32_t)r << 16) | ((int32_t)g << 8) | b; }

// Top 9 bits of the key times the golden-ratio constant, modulo 2^32.
uint32_t HomeSlot(int32_t key) { return ((uint32_t)key * 2654435761u) >> 23; }

}  // namespace

void BuildColourTable(ColourTable* table, const uint8_t* palette) {
    for (int s = 0; s < kColourTableSlots; ++s) table->keys[s] = -1;
    memset(table->index, 0, sizeof(table->index));
    for (int i = 1; i < 256; ++i) {
        const uint8_t* entry = palette + 3 * i;
        int32_t key = ColourKey(entry[0], entry[1], entry[2]);
        uint32_t slot = HomeSlot(key);
        while (table->keys[slot] != -1) slot = (slot + 1) % kColourTableSlots;
        table->keys[slot] = key;
        table->index[slot] = (uint8_t)i;
    }
}

int FindColour(const ColourTable* table, uint8_t r, uint8_t g, uint8_t b) {
    int32_t key = ColourKey(r, g, b);
    uint32_t slot = HomeSlot(key);
    while (table->keys[slot] != -1) {
        if (table->keys[slot] == key) return table->index[slot];
        slot = (slot + 1) % kColourTableSlots;
    }
    return -1;
}

uint8_t NearestColour(const uint8_t* palette, uint8_t r, uint8_t g, uint8_t b) {
    int best = 1;
    int bestDistance = 0x7FFFFFFF;
    for (int j = 1; j < 256; ++j) {
        const uint8_t* entry = palette + 3 * j;
        int dr = r - entry[0], dg = g - entry[1], db = b - entry[2];
        int distance = dr * dr + dg * dg + db * db;  // at most 3 x 255^2
        if (distance < bestDistance) {
            best = j;
            bestDistance = distance;
            if (distance == 0) break;
        }
    }
    return (uint8_t)best;
}
