// The median-cut palette and the colour matchers.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <map>
#include <random>
#include <vector>

#include "palette/map_colours.h"
#include "palette/median_cut.h"

namespace {

struct Pixels {
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> mask;

    void Add(uint8_t r, uint8_t g, uint8_t b, int times = 1, uint8_t opacity = 255) {
        for (int i = 0; i < times; ++i) {
            rgb.push_back(r);
            rgb.push_back(g);
            rgb.push_back(b);
            mask.push_back(opacity);
        }
    }
    size_t Count() const { return mask.size(); }
};

struct Colour {
    int r, g, b;
};

std::vector<uint8_t> Cut(const Pixels& pixels) {
    std::vector<uint8_t> palette(768, 0xAB);  // every entry must be overwritten
    EXPECT_TRUE(MedianCut(pixels.rgb.data(), pixels.mask.data(), pixels.Count(), palette.data()));
    return palette;
}

// The cut through the opaque pixels' distinct colours and counts.
std::vector<uint8_t> CutOfColours(const Pixels& pixels) {
    std::map<uint32_t, uint32_t> counted;
    for (size_t i = 0; i < pixels.Count(); ++i) {
        const uint8_t* p = &pixels.rgb[3 * i];
        if (pixels.mask[i] != 0) counted[(uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]] += 1;
    }
    std::vector<uint32_t> colours, counts;
    for (const auto& [colour, count] : counted) {
        colours.push_back(colour);
        counts.push_back(count);
    }
    std::vector<uint8_t> palette(768, 0xAB);
    EXPECT_TRUE(MedianCutOfColours(colours.data(), counts.data(), colours.size(), palette.data()));
    return palette;
}

Colour Entry(const std::vector<uint8_t>& palette, int i) {
    return Colour{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
}

// Entries 1..count hold `expected` in order; every other entry is black.
void ExpectPalette(const std::vector<uint8_t>& palette, const std::vector<Colour>& expected) {
    for (int i = 0; i < 256; ++i) {
        Colour want{0, 0, 0};
        if (i >= 1 && i <= (int)expected.size()) want = expected[i - 1];
        Colour got = Entry(palette, i);
        EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b)
            << "entry " << i << " is " << got.r << "," << got.g << "," << got.b << " not " << want.r << ","
            << want.g << "," << want.b;
    }
}

// The algorithm written the plain way, with an insertion sort, to hold the
// counting sort of the product to the exact same order.
std::vector<uint8_t> ReferenceCut(const Pixels& pixels) {
    std::vector<Bin> bins(kBinCount);
    for (size_t i = 0; i < pixels.Count(); ++i) {
        if (pixels.mask[i] == 0) continue;
        const uint8_t* p = &pixels.rgb[3 * i];
        Bin& bin = bins[(p[0] >> 3) * 1024 + (p[1] >> 3) * 32 + (p[2] >> 3)];
        bin.count++;
        bin.sumR += p[0];
        bin.sumG += p[1];
        bin.sumB += p[2];
    }
    std::vector<int> list;
    for (int c = 0; c < kBinCount; ++c)
        if (bins[c].count) list.push_back(c);
    std::vector<uint8_t> palette(768, 0);
    if (list.empty()) return palette;
    std::vector<Box> boxes(256);
    boxes[0].begin = 0;
    boxes[0].end = (int)list.size();
    BoxBounds(boxes[0], list.data(), bins.data());
    int n = 1;
    while (n < 255) {
        int chosen = -1;
        uint32_t best = 1;
        for (int i = 0; i < n; ++i)
            if (boxes[i].end - boxes[i].begin > 1 && boxes[i].count > best) best = boxes[i].count, chosen = i;
        if (chosen < 0) break;
        Box& box = boxes[chosen];
        int rr = box.maxR - box.minR, gr = box.maxG - box.minG, br = box.maxB - box.minB;
        int shift = (gr >= rr && gr >= br) ? 5 : (br >= rr && br >= gr) ? 0 : 10;
        for (int p = box.begin + 1; p < box.end; ++p) {
            int v = list[p], q = p;
            while (q > box.begin && ((list[q - 1] >> shift) & 31) > ((v >> shift) & 31)) {
                list[q] = list[q - 1];
                --q;
            }
            list[q] = v;
        }
        uint32_t half = box.count >> 1, total = 0;
        int split = -1;
        for (int p = box.begin; p < box.end - 1 && split < 0; ++p) {
            total += bins[list[p]].count;
            if (total > half) split = p + 1;
        }
        if (split < 0) split = box.end - 1;  // the last bin alone
        boxes[n].begin = split;
        boxes[n].end = box.end;
        box.end = split;
        BoxBounds(box, list.data(), bins.data());
        BoxBounds(boxes[n], list.data(), bins.data());
        ++n;
    }
    for (int i = 0; i < n; ++i) {
        uint64_t c = 0, r = 0, g = 0, b = 0;
        for (int p = boxes[i].begin; p < boxes[i].end; ++p) {
            c += bins[list[p]].count;
            r += bins[list[p]].sumR;
            g += bins[list[p]].sumG;
            b += bins[list[p]].sumB;
        }
        palette[3 * (i + 1)] = (uint8_t)((r + c / 2) / c);
        palette[3 * (i + 1) + 1] = (uint8_t)((g + c / 2) / c);
        palette[3 * (i + 1) + 2] = (uint8_t)((b + c / 2) / c);
    }
    return palette;
}

TEST(MedianCut, WorkedExamples) {
    struct Case {
        const char* name;
        Pixels pixels;
        std::vector<Colour> expected;
    };
    std::vector<Case> cases;
    {
        Case c{"no opaque pixel", {}, {}};
        c.pixels.Add(255, 255, 255, 4, 0);
        cases.push_back(c);
    }
    {
        Case c{"one colour", {}, {{10, 20, 30}}};
        c.pixels.Add(10, 20, 30, 7);
        c.pixels.Add(200, 0, 0, 3, 0);  // transparent pixels are left out
        cases.push_back(c);
    }
    {
        // one bin, three colours: (8 + 9 + 15 + 1) / 3 = 11 in every channel
        Case c{"one bin averaged", {}, {{11, 11, 11}}};
        c.pixels.Add(8, 8, 8);
        c.pixels.Add(9, 9, 9);
        c.pixels.Add(15, 15, 15);
        cases.push_back(c);
    }
    {
        Case c{"11 red 10 blue", {}, {{255, 0, 0}, {0, 0, 255}}};
        c.pixels.Add(0, 0, 255, 10);
        c.pixels.Add(255, 0, 0, 11);
        cases.push_back(c);
    }
    {
        Case c{"5 black 3 grey 2 white", {}, {{0, 0, 0}, {255, 255, 255}, {128, 128, 128}}};
        c.pixels.Add(255, 255, 255, 2);
        c.pixels.Add(0, 0, 0, 5);
        c.pixels.Add(128, 128, 128, 3);
        cases.push_back(c);
    }
    {
        // Two equally filled bins: the last bin holds half the box, so there
        // is no split position; the last bin alone becomes the new box.
        Case c{"two equal bins", {}, {{255, 0, 0}, {0, 0, 255}}};
        c.pixels.Add(255, 0, 0, 5);
        c.pixels.Add(0, 0, 255, 5);
        cases.push_back(c);
    }
    {
        // One dominant bin (8 of 10 pixels, sorting last) leaves the first
        // box with two single-pixel bins, which then split the same way.
        Case c{"one dominant bin", {}, {{0, 0, 0}, {0, 0, 255}, {0, 0, 100}}};
        c.pixels.Add(0, 0, 255, 8);
        c.pixels.Add(0, 0, 100);
        c.pixels.Add(0, 0, 0);
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPalette(Cut(c.pixels), c.expected);
    }
}

TEST(MedianCut, EveryFiveBitColourGives255Boxes) {
    Pixels pixels;
    for (int r = 0; r < 32; ++r)
        for (int g = 0; g < 32; ++g)
            for (int b = 0; b < 32; ++b) pixels.Add((uint8_t)(8 * r), (uint8_t)(8 * g), (uint8_t)(8 * b));
    std::vector<uint8_t> palette = Cut(pixels);
    EXPECT_EQ(palette, ReferenceCut(pixels));
    // Every box spans many bins, so no average is black and all 255 differ.
    ColourTable table;
    BuildColourTable(&table, palette.data());
    for (int i = 1; i < 256; ++i) {
        Colour e = Entry(palette, i);
        EXPECT_FALSE(e.r == 0 && e.g == 0 && e.b == 0) << "entry " << i;
        EXPECT_EQ(FindColour(&table, (uint8_t)e.r, (uint8_t)e.g, (uint8_t)e.b), i);
    }
}

TEST(MedianCut, PixelsAndColourCountsMatchAnInsertionSortReference) {
    std::mt19937 random(12345);
    for (int round = 0; round < 40; ++round) {
        Pixels pixels;
        int count = 1 + (int)(random() % 5000);
        int spread = 1 + (int)(random() % 256);  // few colours up to the full cube
        int base = (int)(random() % 256);
        for (int i = 0; i < count; ++i) {
            uint8_t r = (uint8_t)((base + random() % spread) & 255);
            uint8_t g = (uint8_t)((base / 2 + random() % spread) & 255);
            uint8_t b = (uint8_t)(random() % spread);
            pixels.Add(r, g, b, 1 + (int)(random() % 3), (uint8_t)(random() % 8 == 0 ? 0 : 1 + random() % 255));
        }
        SCOPED_TRACE(round);
        const std::vector<uint8_t> reference = ReferenceCut(pixels);
        EXPECT_EQ(Cut(pixels), reference);
        EXPECT_EQ(CutOfColours(pixels), reference);
    }
}

TEST(MedianCut, BoxBoundsOfAnEmptyRangeAndOfARange) {
    std::vector<Bin> bins(kBinCount);
    int list[3] = {(3 << 10) | (4 << 5) | 5, (30 << 10) | (1 << 5) | 7, (9 << 10) | (20 << 5) | 2};
    bins[list[0]].count = 2;
    bins[list[1]].count = 5;
    bins[list[2]].count = 1;
    Box box{1, 1, 0, 0, 0, 0, 0, 0, 99};
    BoxBounds(box, list, bins.data());
    EXPECT_EQ(box.minR, 31);
    EXPECT_EQ(box.maxR, 0);
    EXPECT_EQ(box.count, 0u);
    box.begin = 0;
    box.end = 3;
    BoxBounds(box, list, bins.data());
    EXPECT_EQ(box.minR, 3);
    EXPECT_EQ(box.maxR, 30);
    EXPECT_EQ(box.minG, 1);
    EXPECT_EQ(box.maxG, 20);
    EXPECT_EQ(box.minB, 2);
    EXPECT_EQ(box.maxB, 7);
    EXPECT_EQ(box.count, 8u);
}

TEST(ColourTable, FindsEveryEntryAndOnlyEntriesOneTo255) {
    std::mt19937 random(7);
    std::vector<uint8_t> palette(768);
    for (uint8_t& v : palette) v = (uint8_t)random();
    // Repeated colours: the lowest index is found.
    memcpy(&palette[3 * 40], &palette[3 * 9], 3);
    memcpy(&palette[3 * 200], &palette[3 * 9], 3);
    palette[0] = 1, palette[1] = 2, palette[2] = 3;  // entry 0 takes no part
    for (int i = 1; i < 256; ++i)
        if (palette[3 * i] == 1 && palette[3 * i + 1] == 2 && palette[3 * i + 2] == 3) palette[3 * i] = 4;
    ColourTable table;
    BuildColourTable(&table, palette.data());
    for (int i = 1; i < 256; ++i) {
        int expected = i;
        for (int j = 1; j < i; ++j)
            if (memcmp(&palette[3 * j], &palette[3 * i], 3) == 0) {
                expected = j;
                break;
            }
        EXPECT_EQ(FindColour(&table, palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]), expected) << i;
    }
    EXPECT_EQ(FindColour(&table, palette[27], palette[28], palette[29]), 9);
    EXPECT_EQ(FindColour(&table, 1, 2, 3), -1);
}

TEST(ColourTable, BlackInAShortMedianCutPaletteIsTheFirstUnfilledEntry) {
    Pixels pixels;
    pixels.Add(255, 0, 0, 11);
    pixels.Add(0, 0, 255, 10);
    std::vector<uint8_t> palette = Cut(pixels);
    ColourTable table;
    BuildColourTable(&table, palette.data());
    EXPECT_EQ(FindColour(&table, 0, 0, 0), 3);
    EXPECT_EQ(FindColour(&table, 255, 0, 0), 1);
    EXPECT_EQ(FindColour(&table, 0, 0, 255), 2);
}

TEST(NearestColour, TiesGoToTheLowestIndexAndEntryZeroNeverWins) {
    std::vector<uint8_t> palette(768, 255);
    palette[0] = 100, palette[1] = 100, palette[2] = 100;  // exact, but entry 0
    palette[9] = 100, palette[10] = 100, palette[11] = 90;  // entry 3, distance 100
    palette[21] = 110, palette[22] = 100, palette[23] = 100;  // entry 7, distance 100
    EXPECT_EQ(NearestColour(palette.data(), 100, 100, 100), 3);
    palette[3 * 250] = 100, palette[3 * 250 + 1] = 100, palette[3 * 250 + 2] = 100;
    EXPECT_EQ(NearestColour(palette.data(), 100, 100, 100), 250);
    // All entries equal: the first one.
    std::vector<uint8_t> flat(768, 7);
    EXPECT_EQ(NearestColour(flat.data(), 0, 0, 0), 1);
    EXPECT_EQ(NearestColour(flat.data(), 255, 255, 255), 1);
}

TEST(MapColours, LargePicturesMapAsPixelByPixelMatchingWould) {
    // Above the size where the colour memo is used; colours repeat so that
    // both first and remembered matches are taken.
    std::mt19937 random(99);
    const size_t count = 300 * 300;
    std::vector<uint8_t> rgb(3 * count), mask(count), revert(count), palette(768);
    for (uint8_t& v : palette) v = (uint8_t)random();
    // The upper half of the entries from a coarse grid: repeated colours and
    // many equally near entries, where the lowest index must win.
    for (size_t i = 384; i < 768; ++i) palette[i] = (uint8_t)(random() % 3 * 100);
    memcpy(&palette[3 * 77], &palette[3 * 30], 3);
    for (size_t i = 0; i < count; ++i) {
        uint32_t pick = random() % 4;
        if (pick == 0) {
            int entry = (int)(random() % 256);  // a palette colour, entry 0's too
            memcpy(&rgb[3 * i], &palette[3 * entry], 3);
        } else {
            uint32_t c = random() % 5000;  // a small set of other colours
            rgb[3 * i] = (uint8_t)(c * 37), rgb[3 * i + 1] = (uint8_t)(c * 11), rgb[3 * i + 2] = (uint8_t)(c >> 4);
        }
        mask[i] = random() % 10 == 0 ? 0 : 255;
        revert[i] = (uint8_t)random();
    }
    // A new picture; an opened one with its transparency plane; an opened
    // one flattened (no plane), where an old index 0 is kept where the
    // pixel still shows entry 0's colour; an opened one whose old page
    // covers only every other pixel (a resize).
    std::vector<uint8_t> present(count);
    for (size_t i = 0; i < count; ++i) present[i] = (uint8_t)(i % 2);
    struct Case {
        bool snapshot, planeKept, partial;
    };
    for (const Case& c : {Case{false, true, false}, Case{true, true, false}, Case{true, false, false},
                          Case{true, false, true}}) {
        const bool keepsIndexZero = c.snapshot && !c.planeKept;
        ColourMapping mapping{rgb.data(), c.planeKept ? mask.data() : nullptr,
                              c.snapshot ? revert.data() : nullptr, count, palette.data(), keepsIndexZero};
        if (c.partial) mapping.revertPresent = present.data();
        mapping.countsEntryZero = c.snapshot;
        std::vector<uint8_t> indices(count, 0xEE);
        MappingCounts counts = MapColours(mapping, indices.data());
        ColourTable table;
        BuildColourTable(&table, palette.data());
        MappingCounts expectedCounts = {0, 0, 0};
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = &rgb[3 * i];
            const bool hasOld = c.snapshot && (!c.partial || present[i] != 0);
            const bool revertUsable = hasOld && (revert[i] != 0 || keepsIndexZero);
            const bool entryZeroColour = memcmp(&palette[0], p, 3) == 0;
            int expected;
            if (c.planeKept && mask[i] == 0) {
                expected = 0;
                if (hasOld && revert[i] == 0) ++expectedCounts.unchanged;
            } else if (revertUsable && memcmp(&palette[3 * revert[i]], p, 3) == 0) {
                expected = revert[i];
                ++expectedCounts.unchanged;
            } else {
                if (hasOld && revert[i] == 0) ++expectedCounts.madeOpaque;
                else if (c.snapshot && entryZeroColour) ++expectedCounts.entryZeroOpaque;
                expected = FindColour(&table, p[0], p[1], p[2]);
                if (expected < 0) expected = NearestColour(palette.data(), p[0], p[1], p[2]);
            }
            ASSERT_EQ(indices[i], expected) << "pixel " << i << " snapshot " << c.snapshot << " plane "
                                            << c.planeKept << " partial " << c.partial;
            ASSERT_TRUE(indices[i] != 0 || (c.planeKept && mask[i] == 0) || (keepsIndexZero && hasOld))
                << "an opaque pixel took index 0 at " << i;
        }
        EXPECT_EQ(counts.unchanged, expectedCounts.unchanged);
        EXPECT_EQ(counts.madeOpaque, expectedCounts.madeOpaque);
        EXPECT_EQ(counts.entryZeroOpaque, expectedCounts.entryZeroOpaque);
        if (c.snapshot) {
            EXPECT_GT(counts.unchanged, 0u);
            EXPECT_GT(counts.entryZeroOpaque, 0u);
        }
    }
}

}  // namespace
