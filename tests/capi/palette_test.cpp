// The palette library through the C interface, over RGBA pixels: the
// palette made from the opaque pixels, the mapping and its transparency
// rule, and the calls it refuses.
#include <gtest/gtest.h>
#include <string.h>

#include "capi_test_support.h"
#include "palette/document_palette.h"
#include "palette/map_colours.h"

namespace {

using capi_test::Bytes;

Bytes MakePalette(const Bytes& rgba, uint32_t* maker) {
    Bytes palette(768, 0xEE);
    EXPECT_EQ(SAID(Capi().palette_make(rgba.data(), rgba.size() / 4, palette.data(), palette.size(), maker, e)), "");
    return palette;
}

Bytes Map(const Bytes& rgba, const Bytes& palette, const uint8_t* oldIndices, StiCapiMapCounts* counts) {
    Bytes indices(rgba.size() / 4, 0xEE);
    EXPECT_EQ(SAID(Capi().palette_map(rgba.data(), rgba.size() / 4, palette.data(), palette.size(), oldIndices,
                                      indices.data(), indices.size(), counts, e)),
              "");
    return indices;
}

TEST(CapiPalette, AFewColoursMakeAnExactPaletteInFirstPixelOrder) {
    // Alpha below 128 is transparent: (1, 1, 1) takes no entry.
    const Bytes rgba = {5, 5, 5, 255, 0, 0, 0, 0, 7, 8, 9, 128, 5, 5, 5, 255, 1, 1, 1, 127};
    uint32_t maker = 0;
    const Bytes palette = MakePalette(rgba, &maker);
    EXPECT_EQ(maker, STI_CAPI_PALETTE_EXACT);
    Bytes want(768, 0);
    const uint8_t entries[] = {5, 5, 5, 7, 8, 9};
    memcpy(&want[3], entries, sizeof entries);
    EXPECT_EQ(palette, want);
    EXPECT_EQ(Map(rgba, palette, nullptr, nullptr), (Bytes{1, 0, 2, 1, 0}));
}

// Many colours: the palette and indices the library gives RGB pixels and
// their mask, made from the RGBA pixels alike.
TEST(CapiPalette, ManyColoursGiveThePaletteLibrarysPaletteAndIndices) {
    Bytes rgba, rgb, mask;
    for (uint32_t i = 0; i < 96 * 96; ++i) {
        const uint8_t pixel[4] = {(uint8_t)(i * 7), (uint8_t)(i / 3), (uint8_t)(i * 13 >> 2),
                                  (uint8_t)(i % 5 == 0 ? 100 : 200 + i % 56)};
        rgba.insert(rgba.end(), pixel, pixel + 4);
        rgb.insert(rgb.end(), pixel, pixel + 3);
        mask.push_back(pixel[3] >= 128);
    }
    uint32_t maker = 0;
    const Bytes palette = MakePalette(rgba, &maker);
    Bytes direct(768, 0);
    ColourIndices known;
    const PaletteMaker directMaker = MakeDocumentPalette(rgb.data(), mask.data(), mask.size(), kInterleavedRgb,
                                                         direct.data(), &known);
    FreeColourIndices(&known);
    EXPECT_EQ(maker, directMaker == PaletteMaker::refined ? STI_CAPI_PALETTE_REFINED : STI_CAPI_PALETTE_MEDIAN_CUT);
    EXPECT_NE(maker, STI_CAPI_PALETTE_EXACT);
    EXPECT_EQ(palette, direct);

    ColourMapping mapping{};
    mapping.rgb = rgb.data();
    mapping.mask = mask.data();
    mapping.count = mask.size();
    mapping.palette = direct.data();
    Bytes directIndices(mask.size());
    MapColours(mapping, directIndices.data());
    EXPECT_EQ(Map(rgba, palette, nullptr, nullptr), directIndices);
}

// One pixel a row, mapped together with their old indices over a palette
// whose entry 0's colour is also entry 1's and whose entry 2 repeats as 3.
TEST(CapiPalette, TransparencyComesOnlyFromAlpha) {
    Bytes palette(768, 255);
    const uint8_t entries[] = {10, 20, 30, 10, 20, 30, 200, 0, 0, 200, 0, 0, 0, 0, 255};
    memcpy(palette.data(), entries, sizeof entries);
    const struct {
        uint8_t rgba[4];
        uint8_t old;
        uint8_t index;
    } rows[] = {
        {{9, 9, 9, 0}, 0, 0},           // transparent, as it was
        {{9, 9, 9, 127}, 5, 0},         // alpha below 128 is transparent
        {{200, 0, 0, 128}, 0, 2},       // made opaque: the lowest entry of its colour
        {{200, 0, 0, 255}, 3, 3},       // the old index still has its colour
        {{200, 0, 0, 255}, 4, 2},       // the old index's colour changed
        {{10, 20, 30, 255}, 1, 1},      // entry 0's colour, at its old other entry
        {{10, 20, 30, 255}, 0, 1},      // entry 0's colour made opaque: another entry of it
        {{10, 20, 30, 255}, 7, 1},      // entry 0's colour painted over entry 7
        {{0, 0, 250, 255}, 0, 4},       // no entry of its colour: the nearest
    };
    Bytes rgba, old;
    for (const auto& row : rows) {
        rgba.insert(rgba.end(), row.rgba, row.rgba + 4);
        old.push_back(row.old);
    }
    StiCapiMapCounts counts;
    const Bytes indices = Map(rgba, palette, old.data(), &counts);
    for (size_t i = 0; i < indices.size(); ++i) EXPECT_EQ(indices[i], rows[i].index) << "row " << i;
    EXPECT_EQ(counts.unchanged, 3u);
    EXPECT_EQ(counts.madeOpaque, 3u);
    EXPECT_EQ(counts.entryZeroOpaque, 1u);
}

TEST(CapiPalette, RefusedCalls) {
    const Bytes rgba = {1, 2, 3, 255, 4, 5, 6, 255};
    Bytes palette(768, 0);
    uint8_t indices[2];
    const struct {
        const char* what;
        std::string said;
        const char* message;
    } rows[] = {
        {"short palette", SAID(Capi().palette_make(rgba.data(), 2, palette.data(), 767, nullptr, e)),
         "A palette is 768 bytes: 256 x (red, green, blue)."},
        {"no palette", SAID(Capi().palette_map(rgba.data(), 2, nullptr, 768, nullptr, indices, 2, nullptr, e)),
         "The palette argument is null."},
        {"no pixels", SAID(Capi().palette_make(nullptr, 1, palette.data(), 768, nullptr, e)),
         "The rgba argument is null."},
        {"too many pixels", SAID(Capi().palette_make(nullptr, 900000001, palette.data(), 768, nullptr, e)),
         "The picture has 900000001 pixels; the palette library takes up to 30000 x 30000."},
        {"short indices",
         SAID(Capi().palette_map(rgba.data(), 2, palette.data(), 768, nullptr, indices, 1, nullptr, e)),
         "2 pixels need 2 bytes of indices; the buffer holds 1."},
    };
    for (const auto& row : rows) EXPECT_EQ(row.said, row.message) << row.what;
}

}  // namespace
