// What the plug-in wrote for the edits run's images: flattened ones, whose
// pixels are all opaque, and layers resized in place, whose pages must
// land where they were in the game.
#include <gtest/gtest.h>

#include <algorithm>

#include "expect_saved.h"
#include "layer_resizes.h"

namespace gimp_test {
namespace {

using namespace gimp_session;

// Indices of a width x height page: `indices` with every 0 replaced by
// `zero`.
Bytes with_zero_as(Bytes indices, uint8_t zero) {
    std::replace(indices.begin(), indices.end(), (uint8_t)0, zero);
    return indices;
}

// The flattened layer as the session reported it: no alpha channel.
void expect_flattened_layer(const std::string& name) {
    const Fields layer = Report::edits().one(name, "layer");
    ASSERT_EQ(layer.size(), 8u) << name;
    EXPECT_EQ(layer[6], "opaque") << name;
}

TEST(GimpFlatten, ALayerWithoutAlphaIsOpaqueAndItsEntryZeroPixelsTakeTheLowestOtherEntryOfThatColour) {
    expect_flattened_layer(kFlattenLayer);
    EXPECT_EQ(Report::edits().one(kFlattenLayer, "save"), (Fields{"ok"}));
    Parsed before(fixture_path(kSprite)), after(saved_path(kFlattenLayer));
    ASSERT_TRUE(after.ok) << after.error;
    ASSERT_EQ(after.pages(), before.pages());
    // The holes, filled with entry 0's colour, and nothing else change.
    EXPECT_EQ(after.indices(0), with_zero_as(before.indices(0), kSharedEntry));
    EXPECT_EQ(after.x(0), before.x(0));
    EXPECT_EQ(after.y(0), before.y(0));
    for (uint32_t i = 1; i < before.pages(); ++i) expect_same_page(before, after, i);
    expect_same_facts(before, after);
    EXPECT_EQ(after.image.width, before.image.width);
    EXPECT_EQ(after.image.height, before.image.height);
}

TEST(GimpFlatten, AFlattenedSpriteIsOneOpaquePageOfItsCanvasAndKeepsItsHeader) {
    expect_flattened_layer(kFlattenImage);
    EXPECT_EQ(Report::edits().one(kFlattenImage, "save"), (Fields{"ok"}));
    Parsed before(fixture_path(kSprite)), after(saved_path(kFlattenImage));
    ASSERT_TRUE(after.ok) << after.error;
    ASSERT_EQ(after.pages(), 1u);
    // The pages drawn bottom first over entry 0's colour, on the canvas that
    // holds them and the origin.
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    for (uint32_t i = 0; i < before.pages(); ++i) {
        left = std::min(left, before.x(i));
        top = std::min(top, before.y(i));
        right = std::max(right, before.x(i) + std::max<int32_t>(1, before.width(i)));
        bottom = std::max(bottom, before.y(i) + std::max<int32_t>(1, before.height(i)));
    }
    const uint32_t width = (uint32_t)(right - left), height = (uint32_t)(bottom - top);
    Bytes canvas((size_t)width * height, 0);
    for (uint32_t i = 0; i < before.pages(); ++i) {
        const Bytes page = before.indices(i);
        for (uint32_t y = 0; y < before.height(i); ++y)
            for (uint32_t x = 0; x < before.width(i); ++x) {
                const uint8_t index = page[(size_t)y * before.width(i) + x];
                if (index != 0) canvas[(size_t)(before.y(i) - top + y) * width + (before.x(i) - left + x)] = index;
            }
    }
    EXPECT_EQ(after.width(0), width);
    EXPECT_EQ(after.height(0), height);
    EXPECT_EQ(after.x(0), left);
    EXPECT_EQ(after.y(0), top);
    EXPECT_EQ(after.indices(0), with_zero_as(canvas, kSharedEntry));
    // Opened from a file of several pages: the header is kept.
    EXPECT_EQ(after.image.width, before.image.width);
    EXPECT_EQ(after.image.height, before.image.height);
    EXPECT_EQ(after.palette(), before.palette());
}

TEST(GimpFlatten, AFlattenedPictureWithoutAnotherEntryOfEntryZerosColourIsRefusedNamingThePixel) {
    expect_flattened_layer(kFlattenUnique);
    Parsed unique(fixture_path(kUnique));
    char colour[8];
    snprintf(colour, sizeof colour, "#%02X%02X%02X", unique.image.palette[0], unique.image.palette[1],
             unique.image.palette[2]);
    const Fields save = Report::edits().one(kFlattenUnique, "save");
    ASSERT_EQ(save.size(), 2u);
    EXPECT_EQ(save[0], "error");
    // The canvas corner is a filled hole: the page lies at (2, 3) from the origin.
    const std::string expected = std::string("Layer \"") + kPaintLayer + "\": the pixel at x 0, y 0 has colour " +
                                 colour + " from palette entry 0, which STI keeps for transparency, and no other "
                                          "entry has that colour. The layer has no alpha channel";
    EXPECT_NE(save[1].find(expected), std::string::npos) << save[1];
    EXPECT_FALSE(file_exists(saved_path(kFlattenUnique)));
}

// A page whose layer was resized: every old pixel inside the new boundary
// keeps its index, the new area is transparent, and the offsets move by
// (-dx, -dy), so every pixel lands where it was in the game. The header
// takes the page's new size only in a file of that one page whose header
// had its size; every other page and fact stays.
void expect_resized(const ResizedFile& file, const LayerResize& r, const Parsed& before, const Parsed& after) {
    ASSERT_TRUE(after.ok) << after.error;
    ASSERT_EQ(after.pages(), before.pages());
    const uint32_t p = file.page;
    const uint32_t w = before.width(p), h = before.height(p), nw = w + r.by, nh = h + r.by;
    ASSERT_EQ(after.width(p), nw);
    ASSERT_EQ(after.height(p), nh);
    EXPECT_EQ(after.x(p), before.x(p) - r.dx);
    EXPECT_EQ(after.y(p), before.y(p) - r.dy);
    const Bytes old = before.indices(p);
    Bytes expected((size_t)nw * nh, 0);
    for (uint32_t y = 0; y < nh; ++y)
        for (uint32_t x = 0; x < nw; ++x) {
            const int64_t ox = (int64_t)x - r.dx, oy = (int64_t)y - r.dy;
            if (ox >= 0 && oy >= 0 && ox < w && oy < h) expected[(size_t)y * nw + x] = old[(size_t)oy * w + ox];
        }
    EXPECT_EQ(after.indices(p), expected);
    for (uint32_t i = 0; i < before.pages(); ++i)
        if (i != p) expect_same_page(before, after, i);
    const bool follows = before.pages() == 1 && before.image.width == w && before.image.height == h;
    EXPECT_EQ(after.image.width, follows ? nw : before.image.width);
    EXPECT_EQ(after.image.height, follows ? nh : before.image.height);
    expect_same_facts(before, after);
}

TEST(GimpLayerResize, EveryUntouchedPixelKeepsItsIndexAndLandsWhereItWasAtEveryPlacement) {
    const std::vector<ResizedFile> files =
        resized_files(std::string(STI_GIMP_WORK) + "/fixtures", sti_test::corpus_files(STI_CORPUS_DIR));
    for (const ResizedFile& file : files) {
        Parsed before(file.path);
        ASSERT_TRUE(before.ok) << file.path << ": " << before.error;
        for (const LayerResize& r : file.resizes) {
            const std::string name = kLayerResized + resize_name(file.name, r);
            SCOPED_TRACE(name);
            EXPECT_EQ(Report::edits().one(name, "save"), (Fields{"ok"}));
            Parsed after(saved_path(resize_file(file.name, r)));
            expect_resized(file, r, before, after);
        }
    }
}

TEST(GimpLayerResize, ALayerGrownAndCroppedToItsContentAgainComesBackByteForByte) {
    EXPECT_EQ(Report::edits().one(kTrimmed, "save"), (Fields{"ok"}));
    Parsed before(fixture_path(kGrow)), after(saved_path(kTrimmed));
    ASSERT_TRUE(after.ok) << after.error;
    EXPECT_TRUE(after.bytes == before.bytes);
}

TEST(GimpLayerResize, AOnePageFileSavedWithASecondLayerKeepsItsHeader) {
    EXPECT_EQ(Report::get().one(kUniqueAdded, "save"), (Fields{"ok"}));
    Parsed before(fixture_path(kUnique)), after(saved_path(kUniqueAdded));
    ASSERT_TRUE(after.ok) << after.error;
    ASSERT_EQ(after.pages(), 2u);
    expect_same_page(before, after, 0);
    EXPECT_EQ(after.image.width, before.image.width);
    EXPECT_EQ(after.image.height, before.image.height);
}

}  // namespace
}  // namespace gimp_test
