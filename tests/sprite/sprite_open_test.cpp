// Files opened as sprite documents: the canvas, the layers and their
// pixels, and the facts, byte for byte in the formats the GIMP 2.10
// plug-in's parasites have always had.
#include "sprite_open.h"

#include <gtest/gtest.h>

#include "scenarios.h"
#include "sprite_files.h"
#include "sti_builder.h"

namespace sprite_test {
namespace {

using namespace sti_sprite;

struct LayerRow {
    const char* name;
    int32_t x, y;
    uint32_t width, height;
    std::vector<std::pair<std::string, std::string>> facts;
};

// Expected fact bytes: the text itself, or one of these, read from the file.
const char kFileHeader[] = "<the file's 64-byte header>";
const char kFileAppData[] = "<the file's application data>";
std::string record(int page) { return "<record " + std::to_string(page) + ">"; }

Bytes expected_fact(const std::string& text, const Bytes& file) {
    Parsed parsed(file);
    const Bytes appData(parsed.image.appData, parsed.image.appData + parsed.image.appDataSize);
    if (text == kFileHeader) return Bytes(file.begin(), file.begin() + STI_HEADER_SIZE);
    if (text == kFileAppData) return appData;
    for (int page = 0; page < 16; ++page) {
        if (text == record(page)) return Bytes(appData.begin() + 16 * page, appData.begin() + 16 * page + 16);
    }
    return Bytes(text.begin(), text.end());
}

void expect_facts(const std::vector<SpriteFact>& facts, const std::vector<std::pair<std::string, std::string>>& rows,
                  const Bytes& file) {
    ASSERT_EQ(facts.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(facts[i].name, rows[i].first);
        EXPECT_EQ(facts[i].bytes, expected_fact(rows[i].second, file)) << rows[i].first;
    }
}

TEST(SpriteOpen, EveryFileOpensAsItsCanvasLayersAndFacts) {
    struct Case {
        const char* file;
        SpriteMode mode;
        uint32_t width, height;
        std::vector<SpriteGuide> guides;
        std::vector<LayerRow> layers;  // bottom first
        std::vector<std::pair<std::string, std::string>> facts;
    };
    const Case cases[] = {
        // Negative offsets, empty pages of 0 x 4 and 3 x 0, a block of 11
        // bytes kept whole with its page count.
        {gimp_session::kSprite,
         kModeIndexed, 24, 22, {{kGuideHorizontal, 10}, {kGuideVertical, 3}},
         {{"Page 0 (replace)", 0, 0, 8, 6, {}},
          {"Page 1 (empty)", 8, 12, 1, 1, {{"sti-empty-page", "0 4"}}},
          {"Page 2 (replace)", 7, 8, 10, 3, {}},
          {"Page 3 (replace)", 23, 17, 1, 1, {}},
          {"Page 4 (replace)", 3, 10, 12, 12, {}},
          {"Page 5 (empty)", 2, 9, 1, 1, {{"sti-empty-page", "3 0"}}}},
         {{"sti-origin", "3 10"}, {"sti-form", "indexed"}, {"sti-header-size", "640 480"},
          {"sti-header", kFileHeader}, {"sti-app-data", kFileAppData}, {"sti-app-pages", "6"}}},
        // A record of 16 bytes per page rides on its layer.
        {gimp_session::kRecords,
         kModeIndexed, 7, 4, {{kGuideHorizontal, 0}, {kGuideVertical, 0}},
         {{"Page 0 (replace)", 0, 0, 3, 2, {{"sti-app-record", record(0)}}},
          {"Page 1 (replace)", 1, 1, 4, 2, {{"sti-app-record", record(1)}}},
          {"Page 2 (replace)", 2, 2, 5, 2, {{"sti-app-record", record(2)}}}},
         {{"sti-origin", "0 0"}, {"sti-form", "indexed"}, {"sti-header-size", "8 8"}, {"sti-header", kFileHeader},
          {"sti-app-records", "16"}}},
        // One page of the header's size: the header follows it.
        {gimp_session::kUnique,
         kModeIndexed, 7, 8, {{kGuideHorizontal, 0}, {kGuideVertical, 0}},
         {{"Page 0 (replace)", 2, 3, 5, 5, {}}},
         {{"sti-origin", "0 0"}, {"sti-form", "indexed"}, {"sti-header-size", "5 5"}, {"sti-header", kFileHeader},
          {"sti-header-follows", "page"}}},
        // One page of another size than the header's: it does not.
        {gimp_session::kLone,
         kModeIndexed, 4, 3, {{kGuideHorizontal, 2}, {kGuideVertical, 1}},
         {{"Page 0 (replace)", 0, 0, 4, 3, {}}},
         {{"sti-origin", "1 2"}, {"sti-form", "indexed"}, {"sti-header-size", "640 480"},
          {"sti-header", kFileHeader}}},
        // An uncompressed picture is one page at the origin.
        {gimp_session::kFlat,
         kModeIndexed, 4, 3, {{kGuideHorizontal, 0}, {kGuideVertical, 0}},
         {{"Page 0 (replace)", 0, 0, 4, 3, {}}},
         {{"sti-origin", "0 0"}, {"sti-form", "indexed"}, {"sti-header-size", "4 3"}, {"sti-header", kFileHeader},
          {"sti-header-follows", "page"}}},
        // A 16-bit file is one RGB layer and no guides.
        {gimp_session::kRgb16,
         kModeRgb, 3, 2, {},
         {{"Picture", 0, 0, 3, 2, {}}},
         {{"sti-form", "rgb565"}, {"sti-header-size", "3 2"}, {"sti-header", kFileHeader}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes file = fixture(c.file);
        std::string error;
        const SpriteDocument document = open_bytes(file, &error);
        ASSERT_EQ(error, "");
        EXPECT_EQ(document.mode, c.mode);
        EXPECT_EQ(document.width, c.width);
        EXPECT_EQ(document.height, c.height);
        ASSERT_EQ(document.guides.size(), c.guides.size());
        for (size_t i = 0; i < c.guides.size(); ++i) {
            EXPECT_EQ(document.guides[i].orientation, c.guides[i].orientation);
            EXPECT_EQ(document.guides[i].position, c.guides[i].position);
        }
        ASSERT_EQ(document.layers.size(), c.layers.size());
        for (size_t i = 0; i < c.layers.size(); ++i) {
            const SpriteLayer& layer = document.layers[i];
            const LayerRow& row = c.layers[i];
            SCOPED_TRACE(row.name);
            EXPECT_EQ(layer.name, row.name);
            EXPECT_EQ(layer.x, row.x);
            EXPECT_EQ(layer.y, row.y);
            EXPECT_EQ(layer.width, row.width);
            EXPECT_EQ(layer.height, row.height);
            EXPECT_FALSE(layer.isGroup);
            expect_facts(layer.facts, row.facts, file);
        }
        expect_facts(document.facts, c.facts, file);
    }
}

// Index 0 transparent, every other index opaque; a stand-in transparent;
// a 16-bit picture the decoder's colours, as the layer and the picture.
TEST(SpriteOpen, PixelsAreTheDecodedIndicesWithAlphaOrTheDecodedColours) {
    const Bytes sprite = fixture(gimp_session::kSprite);
    Parsed file(sprite);
    const SpriteDocument document = open_bytes(sprite);
    ASSERT_EQ(document.layers.size(), file.pages());
    for (uint32_t i = 0; i < file.pages(); ++i) {
        SCOPED_TRACE(i);
        const Bytes indices = file.width(i) && file.height(i) ? file.indices(i) : Bytes{0};
        Bytes pairs;
        for (uint8_t index : indices) pairs.insert(pairs.end(), {index, (uint8_t)(index != 0 ? 255 : 0)});
        EXPECT_EQ(document.layers[i].form, kPixelsIndexedAlpha);
        EXPECT_EQ(document.layers[i].pixels, pairs);
    }
    EXPECT_EQ(document.colormap, Bytes(file.image.palette, file.image.palette + 768));
    EXPECT_TRUE(document.picture.empty());

    const Bytes rgb16 = fixture(gimp_session::kRgb16);
    Parsed picture(rgb16);
    Bytes rgb(3 * 3 * 2);
    ASSERT_TRUE(sti_decode_rgb565(&picture.image, rgb.data(), nullptr, 0));
    const SpriteDocument rgbDocument = open_bytes(rgb16);
    ASSERT_EQ(rgbDocument.layers.size(), 1u);
    EXPECT_EQ(rgbDocument.layers[0].form, kPixelsRgb);
    EXPECT_EQ(rgbDocument.layers[0].pixels, rgb);
    EXPECT_EQ(rgbDocument.picture, rgb);
    EXPECT_TRUE(rgbDocument.colormap.empty());
}

TEST(SpriteOpen, ARefusalSaysWhatIsWrongAndLeavesNoDocument) {
    sti_test::StiBuilder oversized;
    oversized.addPage(2, 1, {3, 0});
    oversized.addSub(16385, 16384, {});
    const struct {
        const char* what;
        Bytes file;
        std::string message;
    } cases[] = {
        {"too short", Bytes(63, 'S'), "File is too short to be an STI image."},
        {"a page that does not decode", fixture(gimp_session::kBadPage),
         "Page 1: STI ETRLE row is wider than its sub-image."},
        {"a page past the bound", oversized.build(),
         "Page 1 is 16385 x 16384 pixels, more than this plug-in opens (268435456 pixels)."},
        {"layers past the bound in all", shared_stream_file(9),
         "'FILE.STI': its 9 layers would hold 2415919104 pixels in all, more than this plug-in opens (2147483648 "
         "pixels)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpriteDocument document;
        document.layers.resize(1);
        Lines warnings = {"stale"};
        std::string error;
        EXPECT_FALSE(open_sprite(c.file.data(), c.file.size(), "FILE.STI", &document, &warnings, &error));
        EXPECT_EQ(error, c.message);
        EXPECT_TRUE(document.layers.empty());
        EXPECT_TRUE(warnings.empty());
    }
}

TEST(SpriteOpen, TheThumbnailIsTheFirstNonEmptyPageAloneWithTheWholeCanvasSize) {
    sti_test::StiBuilder secondPage;
    secondPage.addSub(0, 3, {}, 0xFFFB, 0);
    secondPage.addPage(2, 1, {3, 0});
    sti_test::StiBuilder allEmpty;
    allEmpty.addSub(0, 3, {}, 4, 4);
    const struct {
        const char* what;
        Bytes file;
        SpriteMode mode;
        const char* layer;
        uint32_t width, height, fullWidth, fullHeight;
        size_t facts;
    } cases[] = {
        {"sprite", fixture(gimp_session::kSprite), kModeIndexed, "Page 0 (replace)", 8, 6, 24, 22, 0},
        {"first page empty", secondPage.build(), kModeIndexed, "Page 1 (replace)", 2, 1, 7, 1, 0},
        {"every page empty", allEmpty.build(), kModeIndexed, "Page 0 (empty)", 1, 1, 5, 5, 0},
        {"16-bit", fixture(gimp_session::kRgb16), kModeRgb, "Picture", 3, 2, 3, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpriteDocument thumbnail;
        uint32_t fullWidth = 0, fullHeight = 0;
        std::string error;
        ASSERT_TRUE(open_sprite_thumbnail(c.file.data(), c.file.size(), &thumbnail, &fullWidth, &fullHeight, &error))
            << error;
        EXPECT_EQ(thumbnail.mode, c.mode);
        EXPECT_EQ(thumbnail.width, c.width);
        EXPECT_EQ(thumbnail.height, c.height);
        EXPECT_EQ(fullWidth, c.fullWidth);
        EXPECT_EQ(fullHeight, c.fullHeight);
        ASSERT_EQ(thumbnail.layers.size(), 1u);
        EXPECT_EQ(thumbnail.layers[0].name, c.layer);
        EXPECT_EQ(thumbnail.layers[0].x, 0);
        EXPECT_EQ(thumbnail.layers[0].y, 0);
        EXPECT_TRUE(thumbnail.layers[0].facts.empty());
        EXPECT_TRUE(thumbnail.guides.empty());
        EXPECT_EQ(thumbnail.facts.size(), c.facts);
    }
}

}  // namespace
}  // namespace sprite_test
