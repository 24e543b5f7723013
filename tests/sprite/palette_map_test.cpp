#include "palette_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace sti_sprite {
namespace {

using Bytes = std::vector<uint8_t>;

// `count` entries: entry k = (k, 2k, 3k), with entry 0's colour repeated at
// the entries listed in `likeZero`.
Bytes colour_map(int count, std::vector<int> likeZero = {}) {
    Bytes map(3 * (size_t)count);
    for (int k = 0; k < count; ++k) {
        map[3 * k] = (uint8_t)k;
        map[3 * k + 1] = (uint8_t)(2 * k);
        map[3 * k + 2] = (uint8_t)(3 * k + 1);
    }
    for (int k : likeZero) std::copy(map.begin(), map.begin() + 3, map.begin() + 3 * k);
    return map;
}

TEST(PaletteMap, UpTo255EntriesAreShiftedBehindBlack) {
    for (int count : {1, 3, 255}) {
        SCOPED_TRACE(count);
        const Bytes map = colour_map(count);
        PaletteMap pm;
        std::string error;
        ASSERT_TRUE(make_palette_map(map.data(), count, &pm, &error));
        EXPECT_TRUE(pm.shifted);
        Bytes expected(768, 0);
        std::copy(map.begin(), map.end(), expected.begin() + 3);
        EXPECT_EQ(Bytes(pm.palette, pm.palette + 768), expected);
        // Index and alpha pairs: opaque entries move up by one, alpha below
        // 128 is transparent whatever the index.
        const uint8_t last = (uint8_t)(count - 1);
        const uint8_t pixels[] = {0, 255, last, 128, last, 127, 0, 0};
        uint8_t out[4] = {9, 9, 9, 9};
        EXPECT_EQ(map_pixels(pm, pixels, true, 4, out), 4u);
        EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, (uint8_t)(last + 1), 0, 0}));
    }
}

TEST(PaletteMap, With256EntriesAnOpaqueEntryZeroTakesTheLowestEntryOfItsColour) {
    const Bytes map = colour_map(256, {201, 77});
    PaletteMap pm;
    std::string error;
    ASSERT_TRUE(make_palette_map(map.data(), 256, &pm, &error));
    EXPECT_FALSE(pm.shifted);
    EXPECT_EQ(Bytes(pm.palette, pm.palette + 768), map);
    const uint8_t pixels[] = {0, 5, 255};  // no alpha: every pixel opaque
    uint8_t out[3] = {};
    EXPECT_EQ(map_pixels(pm, pixels, false, 3, out), 3u);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{77, 5, 255}));
}

TEST(PaletteMap, With256UniqueEntriesAnOpaqueEntryZeroStopsTheRowAtItsColumn) {
    const Bytes map = colour_map(256);
    PaletteMap pm;
    std::string error;
    ASSERT_TRUE(make_palette_map(map.data(), 256, &pm, &error));
    const uint8_t pixels[] = {0, 0, 3, 255, 0, 127, 0, 128, 4, 255};
    uint8_t out[5] = {};
    EXPECT_EQ(map_pixels(pm, pixels, true, 5, out), 3u);
    EXPECT_EQ(unmappable_pixel_message(pm, 0, "Page 3 (replace)", 3, 7, true),
              "Layer \"Page 3 (replace)\": the pixel at x 3, y 7 has colour #000001 from palette entry 0, which STI "
              "keeps for transparency, and no other entry has that colour. Make the pixel transparent, or add its "
              "colour to the colour map a second time.");
}

// Transparency comes only from alpha below 128. A layer without alpha (a
// flattened one) is opaque everywhere: its pixels of entry 0 take another
// entry of that colour or stop the row, as opaque ones do in a layer with
// alpha; a pixel of another entry keeps its index, whatever its colour.
TEST(PaletteMap, OnlyAlphaBelow128MakesAPixelTransparent) {
    struct Case {
        const char* what;
        int colours;
        std::vector<int> likeZero;
        bool hasAlpha;
        Bytes pixels;
        Bytes out;  // the mapped pixels
        size_t mapped;
    };
    const Case cases[] = {
        {"256 entries with alpha", 256, {201, 77}, true, {0, 255, 0, 127, 201, 255, 201, 0, 5, 128},
         {77, 0, 201, 0, 5}, 5},
        {"256 unique entries without alpha", 256, {}, false, {5, 6, 0, 7}, {5, 6}, 2},
        {"3 entries without alpha", 3, {1}, false, {0, 1, 2}, {1, 2, 3}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes map = colour_map(c.colours, c.likeZero);
        PaletteMap pm;
        std::string error;
        ASSERT_TRUE(make_palette_map(map.data(), c.colours, &pm, &error));
        const size_t count = c.pixels.size() / (c.hasAlpha ? 2 : 1);
        Bytes out(count, 99);
        EXPECT_EQ(map_pixels(pm, c.pixels.data(), c.hasAlpha, count, out.data()), c.mapped);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + c.mapped), c.out);
    }
}

TEST(PaletteMap, ARefusedPixelOfALayerWithoutAlphaSaysHowToMakeItTransparent) {
    const Bytes map = colour_map(256);
    PaletteMap pm;
    std::string error;
    ASSERT_TRUE(make_palette_map(map.data(), 256, &pm, &error));
    EXPECT_EQ(unmappable_pixel_message(pm, 0, "Page 0 (replace)", 0, 2, false),
              "Layer \"Page 0 (replace)\": the pixel at x 0, y 2 has colour #000001 from palette entry 0, which STI "
              "keeps for transparency, and no other entry has that colour. The layer has no alpha channel, so every "
              "pixel in it is opaque: add one (Layer > Transparency > Add Alpha Channel) and make the pixel "
              "transparent, or add its colour to the colour map a second time.");
}

TEST(PaletteMap, AnIndexPastTheColourMapIsNotWritten) {
    const Bytes map = colour_map(3);
    PaletteMap pm;
    std::string error;
    ASSERT_TRUE(make_palette_map(map.data(), 3, &pm, &error));
    const uint8_t pixels[] = {2, 3};
    uint8_t out[2] = {};
    EXPECT_EQ(map_pixels(pm, pixels, false, 2, out), 1u);
    EXPECT_EQ(unmappable_pixel_message(pm, 3, "L", 1, 0, true),
              "Layer \"L\": the pixel at x 1, y 0 has index 3, past the colour map's 3 entries.");
}

TEST(PaletteMap, NoColourMapOrMoreThan256EntriesIsRefused) {
    const Bytes map = colour_map(257);
    PaletteMap pm;
    std::string error;
    EXPECT_FALSE(make_palette_map(nullptr, 0, &pm, &error));
    EXPECT_EQ(error, "The image has no colour map.");
    EXPECT_FALSE(make_palette_map(map.data(), 257, &pm, &error));
    EXPECT_EQ(error, "The image's colour map has more than 256 entries.");
}

}  // namespace
}  // namespace sti_sprite
