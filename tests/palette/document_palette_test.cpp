// The palette of a new grayscale or RGB document: the exact palette, the
// colour census, the nearest-colour cells, the merging and the refinement.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "palette/bit_count.h"
#include "palette/colour_counts.h"
#include "palette/colour_set.h"
#include "palette/document_palette.h"
#include "palette/exact_palette.h"
#include "palette/map_colours.h"
#include "palette/merge_colours.h"
#include "palette/nearest_search.h"
#include "palette/refine_palette.h"

namespace {

// Interleaved R, G, B pixels with a mask byte each.
struct Picture {
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> mask;

    void Add(uint32_t colour, uint8_t opacity = 255) {
        rgb.push_back((uint8_t)(colour >> 16));
        rgb.push_back((uint8_t)(colour >> 8));
        rgb.push_back((uint8_t)colour);
        mask.push_back(opacity);
    }
    size_t Count() const { return mask.size(); }
};

uint32_t EntryColour(const uint8_t* palette, int i) {
    return (uint32_t)palette[3 * i] << 16 | (uint32_t)palette[3 * i + 1] << 8 | palette[3 * i + 2];
}

// Sum over the opaque pixels of the squared distance to the entry
// NearestColour picks: the error the mapping gives.
uint64_t MappedError(const Picture& picture, const uint8_t* palette) {
    uint64_t error = 0;
    for (size_t i = 0; i < picture.Count(); ++i) {
        if (picture.mask[i] == 0) continue;
        const uint8_t* p = &picture.rgb[3 * i];
        const uint8_t* e = palette + 3 * NearestColour(palette, p[0], p[1], p[2]);
        for (int c = 0; c < 3; ++c) error += (uint64_t)((p[c] - e[c]) * (p[c] - e[c]));
    }
    return error;
}

// `distinct` colours spread over the cube, each on 1..5 pixels in random
// order, a tenth of the pixels transparent with colours of their own.
Picture RandomPicture(std::mt19937& random, size_t distinct, uint32_t spread = 0xFFFFFF) {
    std::vector<uint32_t> colours;
    std::map<uint32_t, bool> seen;
    while (colours.size() < distinct) {
        uint32_t c = (uint32_t)random() & spread;
        if (!seen[c]) colours.push_back(c), seen[c] = true;
    }
    std::vector<uint32_t> pixels;
    for (uint32_t c : colours)
        for (uint32_t k = 0, n = 1 + random() % 5; k < n; ++k) pixels.push_back(c);
    std::shuffle(pixels.begin(), pixels.end(), random);
    Picture picture;
    for (uint32_t c : pixels) {
        if (random() % 10 == 0) picture.Add((uint32_t)random() & 0xFFFFFF, 0);
        picture.Add(c);
    }
    return picture;
}

TEST(ExactPalette, KeepsUpTo255ColoursInOrderOfFirstAppearance) {
    struct Case {
        const char* name;
        int colours;        // distinct opaque colours, made from k = colours-1 .. 0
        bool transparent;   // a transparent pixel of yet another colour at the start
        bool grey;          // one grey plane instead of interleaved pixels
        bool exact;
    };
    const Case cases[] = {
        {"no opaque pixel", 0, true, false, true},    {"one colour", 1, false, false, true},
        {"255 colours", 255, true, false, true},      {"256 colours", 256, false, false, false},
        {"255 greys", 255, true, true, true},         {"256 greys", 256, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> pixels, mask;
        std::vector<uint32_t> order;
        auto add = [&](uint32_t colour, uint8_t opacity) {
            if (c.grey) {
                pixels.push_back((uint8_t)colour);
            } else {
                pixels.push_back((uint8_t)(colour >> 16));
                pixels.push_back((uint8_t)(colour >> 8));
                pixels.push_back((uint8_t)colour);
            }
            mask.push_back(opacity);
        };
        if (c.transparent) add(c.grey ? 0xFFFFFF : 0x123456, 0);  // not a colour of the picture
        for (int k = c.colours - 1; k >= 0; --k) {
            const uint32_t colour =
                c.grey ? (uint32_t)k * 0x010101 : (uint32_t)k << 16 | (uint32_t)(255 - k) << 8 | (uint32_t)(k * 7 & 255);
            order.push_back(colour);
            for (int repeat = 0; repeat < 1 + k % 3; ++repeat) add(colour, 255);  // runs of one colour
        }
        for (int k = 0; k < c.colours; k += 7) add(order[k], 255);  // colours seen before
        std::vector<uint8_t> palette(768, 0xAB);
        const bool exact = ExactPalette(pixels.data(), mask.data(), mask.size(), c.grey ? kGreyPlane : kInterleavedRgb,
                                        palette.data());
        ASSERT_EQ(exact, c.exact);
        if (!exact) {
            EXPECT_EQ(palette, std::vector<uint8_t>(768, 0xAB)) << "untouched";
            continue;
        }
        for (int i = 0; i < 256; ++i) {
            const uint32_t expected = i >= 1 && i <= c.colours ? order[i - 1] : 0;
            EXPECT_EQ(EntryColour(palette.data(), i), expected) << "entry " << i;
        }
    }
}

TEST(ColourCounts, ListsEachOpaqueColourOnceInAscendingOrderWithItsPixels) {
    std::mt19937 random(5);
    for (uint32_t spread : {0x0F0F0Fu, 0xFFFFFFu}) {  // crowded bins, and colours all over the cube
        Picture picture = RandomPicture(random, 3000, spread);
        std::map<uint32_t, uint32_t> expected;
        for (size_t i = 0; i < picture.Count(); ++i)
            if (picture.mask[i] != 0)
                expected[(uint32_t)picture.rgb[3 * i] << 16 | (uint32_t)picture.rgb[3 * i + 1] << 8 |
                         picture.rgb[3 * i + 2]] += 1;
        ColourSet set;
        ASSERT_TRUE(BuildColourSet(picture.rgb.data(), picture.mask.data(), picture.Count(), kInterleavedRgb, &set));
        ColourCounts counts;
        ASSERT_TRUE(CountColours(set, picture.rgb.data(), picture.mask.data(), picture.Count(), kInterleavedRgb,
                                 &counts));
        ASSERT_EQ(counts.size, expected.size());
        size_t k = 0;
        for (const auto& colourCount : expected) {
            EXPECT_EQ(counts.colours[k], colourCount.first) << k;
            EXPECT_EQ(counts.counts[k], colourCount.second) << k;
            EXPECT_EQ(RankOf(set, colourCount.first), k);
            ++k;
        }
        FreeColourCounts(&counts);
        FreeColourSet(&set);
    }
}

STI_POPCNT_TARGET uint32_t CountByInstruction(uint64_t word) { return InstructionBits::Count(word); }

TEST(BitCount, BothFormsCountEveryWordAlike) {
    std::mt19937_64 random(11);
    std::vector<uint64_t> words = {0, ~0ull, 1, 1ull << 63, 0x5555555555555555ull, 0x8000000000000001ull};
    for (int i = 0; i < 10000; ++i) words.push_back(random() & random());  // sparse and dense words
    for (uint64_t word : words) {
        uint32_t expected = 0;
        for (int b = 0; b < 64; ++b) expected += (uint32_t)(word >> b & 1);
        ASSERT_EQ(PortableBits::Count(word), expected) << std::hex << word;
        if (BitCountInstruction()) {
            ASSERT_EQ(CountByInstruction(word), expected) << std::hex << word;
        }
    }
}

// A new document's pixels mapped through the indices the palette step
// found for its colours: what the colour-by-colour mapping gives, and 0
// for every transparent pixel.
TEST(MapColours, KnownIndicesGiveTheSameIndicesAsTheSearch) {
    std::mt19937 random(9);
    Picture picture = RandomPicture(random, 5000, 0x7F7F7F);
    for (int i = 0; i < 50; ++i) picture.Add(0x102030);  // a run of one colour
    uint8_t palette[768];
    ColourIndices known;
    ASSERT_EQ(MakeDocumentPalette(picture.rgb.data(), picture.mask.data(), picture.Count(), kInterleavedRgb, palette,
                                  &known),
              PaletteMaker::refined);
    ColourMapping mapping;
    mapping.rgb = picture.rgb.data();
    mapping.mask = picture.mask.data();
    mapping.revertIndices = nullptr;
    mapping.count = picture.Count();
    mapping.palette = palette;
    mapping.keepsIndexZero = false;
    std::vector<uint8_t> searched(picture.Count()), looked(picture.Count());
    MapColours(mapping, searched.data());
    mapping.known = &known;
    MapColours(mapping, looked.data());
    FreeColourIndices(&known);
    for (size_t i = 0; i < picture.Count(); ++i) {
        ASSERT_EQ(looked[i], searched[i]) << i;
        if (picture.mask[i] == 0) {
            ASSERT_EQ(looked[i], 0) << i;
        }
    }
}

// Palettes where the cells must give NearestColour's answers: random ones,
// one with many repeated entries (a short median cut), a coarse grid with
// many equally near entries, one colour everywhere, and one of two
// neighbouring colours.
std::vector<std::vector<uint8_t>> TestPalettes() {
    std::mt19937 random(11);
    std::vector<std::vector<uint8_t>> palettes;
    for (int k = 0; k < 2; ++k) {
        std::vector<uint8_t> p(768);
        for (uint8_t& v : p) v = (uint8_t)random();
        palettes.push_back(p);
    }
    std::vector<uint8_t> shortCut(768, 0);
    for (int i = 3; i < 3 * 20; ++i) shortCut[i] = (uint8_t)random();
    palettes.push_back(shortCut);
    std::vector<uint8_t> grid(768);
    for (int i = 0; i < 256; ++i) {
        grid[3 * i] = (uint8_t)(i % 3 * 120);
        grid[3 * i + 1] = (uint8_t)(i / 3 % 3 * 120);
        grid[3 * i + 2] = (uint8_t)(i / 9 % 3 * 120);
    }
    palettes.push_back(grid);
    palettes.push_back(std::vector<uint8_t>(768, 77));
    std::vector<uint8_t> two(768, 10);
    two[3 * 200] = 11;
    palettes.push_back(two);
    return palettes;
}

TEST(NearestCells, GiveNearestColoursAnswerForEveryColourOfEveryCell) {
    for (const std::vector<uint8_t>& palette : TestPalettes()) {
        NearestCells* cells = CreateNearestCells(palette.data());
        ASSERT_NE(cells, nullptr);
        // Every colour on a lattice of step 5 (which meets every cell), and
        // each entry's colour with its 26 neighbours.
        std::vector<uint32_t> colours;
        for (int r = 0; r < 256; r += 5)
            for (int g = 0; g < 256; g += 5)
                for (int b = 0; b < 256; b += 5) colours.push_back((uint32_t)(r << 16 | g << 8 | b));
        for (int i = 1; i < 256; ++i)
            for (int d = 0; d < 27; ++d) {
                int r = palette[3 * i] + d % 3 - 1, g = palette[3 * i + 1] + d / 3 % 3 - 1,
                    b = palette[3 * i + 2] + d / 9 - 1;
                if (r >= 0 && r < 256 && g >= 0 && g < 256 && b >= 0 && b < 256)
                    colours.push_back((uint32_t)(r << 16 | g << 8 | b));
            }
        for (uint32_t c : colours) {
            const uint8_t r = (uint8_t)(c >> 16), g = (uint8_t)(c >> 8), b = (uint8_t)c;
            ASSERT_EQ(FindNearestInCells(cells, r, g, b), NearestColour(palette.data(), r, g, b)) << std::hex << c;
        }
        FreeNearestCells(cells);
    }
}

TEST(NearestCells, StartOverOnAnotherPalette) {
    std::vector<std::vector<uint8_t>> palettes = TestPalettes();
    NearestCells* cells = CreateNearestCells(palettes[0].data());
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(FindNearestInCells(cells, 1, 2, 3), NearestColour(palettes[0].data(), 1, 2, 3));
    for (const std::vector<uint8_t>& palette : palettes) {
        ResetNearestCells(cells, palette.data());
        for (uint32_t c = 0; c < (1u << 24); c += 9973) {
            const uint8_t r = (uint8_t)(c >> 16), g = (uint8_t)(c >> 8), b = (uint8_t)c;
            ASSERT_EQ(FindNearestInCells(cells, r, g, b), NearestColour(palette.data(), r, g, b)) << c;
        }
    }
    FreeNearestCells(cells);
}

TEST(MergeColours, MergesTheClosestColoursFirst) {
    // 255 colours far apart on 10 pixels each, and five more one step from
    // five of them on 1 pixel: merging those five pairs costs least, and a
    // 10:1 mean rounds back to the far colour.
    std::vector<uint32_t> far, colours, pixels;
    for (uint32_t k = 0; k < 255; ++k) far.push_back((k % 10) * 25 << 16 | (k / 10 % 10) * 25 << 8 | (k / 100) * 100);
    colours = far;
    for (uint32_t k = 0; k < 5; ++k) colours.push_back(far[40 * k] + 1);
    std::sort(colours.begin(), colours.end());
    for (uint32_t c : colours) pixels.push_back(std::find(far.begin(), far.end(), c) != far.end() ? 10 : 1);
    ColourCounts counts{colours.data(), pixels.data(), colours.size()};
    std::vector<uint8_t> palette(768, 0xAB);
    ASSERT_TRUE(MergeColours(counts, palette.data()));
    std::vector<uint32_t> entries;
    for (int i = 1; i < 256; ++i) entries.push_back(EntryColour(palette.data(), i));
    std::sort(entries.begin(), entries.end());
    std::sort(far.begin(), far.end());
    EXPECT_EQ(entries, far);
    EXPECT_EQ(EntryColour(palette.data(), 0), 0u);
}

TEST(Refinement, NeverMapsWorseThanTheMedianCut) {
    std::mt19937 random(3);
    struct Case {
        const char* name;
        size_t colours;
        uint32_t spread;
    };
    // Few colours (merged first), many in crowded bins and many over the
    // whole cube (rounds on the cut).
    const Case cases[] = {{"300 colours", 300, 0xFFFFFF}, {"2000 in few bins", 2000, 0x3F3F3F},
                          {"6000 colours", 6000, 0xFFFFFF}, {"5000 dark colours", 5000, 0x1F1F1F}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture = RandomPicture(random, c.colours, c.spread);
        uint8_t cut[768], palette[768];
        ASSERT_TRUE(MedianCut(picture.rgb.data(), picture.mask.data(), picture.Count(), cut));
        ColourIndices known;
        const PaletteMaker maker =
            MakeDocumentPalette(picture.rgb.data(), picture.mask.data(), picture.Count(), kInterleavedRgb, palette, &known);
        ASSERT_TRUE(maker == PaletteMaker::refined || maker == PaletteMaker::medianCut);
        if (maker == PaletteMaker::medianCut) {
            EXPECT_EQ(0, memcmp(palette, cut, 768));
        }
        const uint64_t cutError = MappedError(picture, cut), error = MappedError(picture, palette);
        EXPECT_LE(error, cutError);
        EXPECT_EQ(EntryColour(palette, 0), 0u);
        // The index handed to the mapping is NearestColour's for every colour.
        ASSERT_NE(known.byRank, nullptr);
        for (size_t i = 0; i < picture.Count(); ++i) {
            if (picture.mask[i] == 0) continue;
            const uint8_t* p = &picture.rgb[3 * i];
            ASSERT_EQ(known.byRank[RankOf(known.set, PackColour(p[0], p[1], p[2]))],
                      NearestColour(palette, p[0], p[1], p[2]));
        }
        FreeColourIndices(&known);
    }
}

TEST(Refinement, RoundsStopWhenNoEntryMoves) {
    // Exactly 256 colours, two of them one step apart: the cut keeps 254
    // alone and the pair in one box; its mean serves both, so nothing moves
    // and the palette stays the cut's.
    Picture picture;
    for (uint32_t k = 0; k < 255; ++k) picture.Add((k % 8) * 32 << 16 | (k / 8 % 8) * 32 << 8 | (k / 64) * 64);
    picture.Add(1);  // next to black
    uint8_t cut[768], palette[768];
    ASSERT_TRUE(MedianCut(picture.rgb.data(), picture.mask.data(), picture.Count(), cut));
    ColourIndices known;
    EXPECT_EQ(MakeDocumentPalette(picture.rgb.data(), picture.mask.data(), picture.Count(), kInterleavedRgb, palette,
                                  &known),
              PaletteMaker::medianCut);
    EXPECT_EQ(0, memcmp(palette, cut, 768));
    FreeColourIndices(&known);
}

TEST(DocumentPalette, NamesTheStepThatMadeIt) {
    EXPECT_STREQ(PaletteMakerName(PaletteMaker::exact), "exact");
    EXPECT_STREQ(PaletteMakerName(PaletteMaker::medianCut), "median-cut");
    EXPECT_STREQ(PaletteMakerName(PaletteMaker::refined), "refined");
}

}  // namespace
