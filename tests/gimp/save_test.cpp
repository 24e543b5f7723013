// What the plug-in wrote when GIMP saved, read back through the codec.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <filesystem>

#include "expect_saved.h"

namespace gimp_test {
namespace {

using namespace gimp_session;

// Pages, offsets, palette, application data and header size alike; the
// header's uninterpreted bytes too.
void expect_same_sprite(const Parsed& original, const Parsed& saved) {
    ASSERT_TRUE(saved.ok) << saved.error;
    ASSERT_TRUE(saved.etrle());
    ASSERT_EQ(saved.pages(), original.pages());
    for (uint32_t i = 0; i < original.pages(); ++i) expect_same_page(original, saved, i);
    expect_same_facts(original, saved);
    EXPECT_EQ(saved.image.width, original.image.width);
    EXPECT_EQ(saved.image.height, original.image.height);
    EXPECT_EQ(saved.bytes[16] & 0xC3, original.bytes[16] & 0xC3) << "flag bits";
}

void expect_saved_unchanged(const std::string& name, const std::string& original, const std::string& saved) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Report::get().one(name, "save"), (Fields{"ok"}));
    Parsed before(original), after(saved);
    ASSERT_TRUE(before.ok) << before.error;
    expect_same_sprite(before, after);
    // Saving encodes the pages afresh, so identical bytes can be expected only where the original
    // already had the encoder's layout. Other files are held to equal content.
    if (is_canonical(before)) {
        EXPECT_TRUE(after.bytes == before.bytes) << "not byte for byte";
    }
}

TEST(GimpSave, AnUnchangedSpriteComesBackByteForByte) {
    for (const char* name : {kSprite, kUnique, kBall, kRecords, kGrow, kLone}) {
        Parsed file(fixture_path(name));
        ASSERT_TRUE(is_canonical(file)) << name;
        expect_saved_unchanged(name, fixture_path(name), saved_path(name));
    }
}

TEST(GimpSave, AnUncompressedPictureIsSavedAsOneEtrlePage) {
    // The original is not ETRLE, so is_canonical is false for it and the content comparison alone
    // applies.
    expect_saved_unchanged(kFlat, fixture_path(kFlat), saved_path(kFlat));
}

TEST(GimpSave, RealFilesComeBackWithEverythingAndByteForByteWhereTheirStreamsAreCanonical) {
    const std::vector<std::string> files = sti_test::corpus_files(STI_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no corpus at " << STI_CORPUS_DIR;
    int canonical = 0;
    for (const std::string& path : files) {
        Parsed file(path);
        // 16-bit files have their own test below, and files the codec cannot parse have nothing to
        // compare.
        if (!file.ok || (file.image.flags & STI_RGB)) continue;
        canonical += is_canonical(file);
        const std::string name = sti_test::file_name(path);
        // The report knows the file as "corpus/" plus its name, while the saved copy sits under
        // the bare name.
        expect_saved_unchanged("corpus/" + name, path, saved_path(name));
    }
    // Guards against a corpus in which no file ever reaches the byte comparison.
    EXPECT_GT(canonical, 0);
}

TEST(GimpSave, AMovedLayerChangesOnlyItsPagesOffsets) {
    const gimp_cases::Step move = case_step(kMoved, "move-layer");
    ASSERT_EQ(move.text(0), "Page 2 (replace)");
    Parsed before(fixture_path(kSprite)), after(saved_path(kMoved));
    ASSERT_TRUE(after.ok) << after.error;
    EXPECT_EQ(after.x(2), before.x(2) + move.number(1));
    EXPECT_EQ(after.y(2), before.y(2) + move.number(2));
    // Everything else byte for byte: only entry 2's two preserved fields move.
    const size_t fields = STI_HEADER_SIZE + STI_PALETTE_SIZE + 16 * 2 + 8;
    Bytes expected = before.bytes;
    std::copy(after.bytes.begin() + fields, after.bytes.begin() + fields + 4, expected.begin() + fields);
    EXPECT_TRUE(after.bytes == expected);
}

TEST(GimpSave, TheOriginFollowsItsGuidesWhenTheCanvasGrowsAndTheParasiteWithoutThem) {
    Parsed sprite(fixture_path(kSprite));
    int64_t left = 0, top = 0;
    for (uint32_t i = 0; i < sprite.pages(); ++i) {
        left = std::min<int64_t>(left, sprite.x(i));
        top = std::min<int64_t>(top, sprite.y(i));
    }
    const gimp_cases::Step resize = case_step(kResized, "resize-canvas");
    const Fields guides = Report::get().one(kResized, "guides");
    ASSERT_EQ(guides.size(), 1u);
    EXPECT_NE(guides[0].find("v" + std::to_string(-left + resize.number(2))), std::string::npos) << guides[0];
    EXPECT_NE(guides[0].find("h" + std::to_string(-top + resize.number(3))), std::string::npos) << guides[0];
    for (const char* name : {kResized, kNoGuides, kExtraGuides}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Report::get().one(name, "save"), (Fields{"ok"}));
        Parsed saved(saved_path(name));
        EXPECT_TRUE(saved.bytes == sprite.bytes);
    }
}

// The pixel a paint case sets: its layer, place and channels.
struct Painted {
    std::string layer;
    int x, y;
    std::vector<int> channels;
};

Painted painted(const std::string& name) {
    const gimp_cases::Step paint = case_step(name, "set-pixel");
    Painted p{paint.text(0), (int)paint.number(1), (int)paint.number(2), {}};
    for (size_t i = 3; i < paint.args.size(); ++i) p.channels.push_back((int)paint.number(i));
    return p;
}

TEST(GimpSave, AnOpaqueEntryZeroPixelTakesTheLowestEntryOfItsColour) {
    const Painted p = painted(kPaintShared);
    ASSERT_EQ(p.layer, kPaintLayer);
    ASSERT_EQ(p.channels, (std::vector<int>{0, 255}));
    EXPECT_EQ(Report::get().one(kPaintShared, "save"), (Fields{"ok"}));
    Parsed before(fixture_path(kSprite)), after(saved_path(kPaintShared));
    ASSERT_TRUE(after.ok) << after.error;
    Bytes expected = before.indices(0);
    expected[(size_t)p.y * before.width(0) + p.x] = kSharedEntry;
    EXPECT_EQ(after.indices(0), expected);
    for (uint32_t i = 1; i < before.pages(); ++i) EXPECT_EQ(after.indices(i), before.indices(i)) << "page " << i;
}

// A refused save names what is wrong and leaves no file, whole or partial.
void expect_refused(const std::string& name, const std::vector<std::string>& parts) {
    SCOPED_TRACE(name);
    const Fields save = Report::get().one(name, "save");
    ASSERT_EQ(save.size(), 2u);
    EXPECT_EQ(save[0], "error");
    for (const std::string& part : parts) EXPECT_NE(save[1].find(part), std::string::npos) << save[1];
    EXPECT_FALSE(file_exists(saved_path(name)));
    // rfind with position 0 tests for a prefix, so a temporary name with something added after
    // ".partial" is caught too.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(STI_GIMP_WORK) + "/saved"))
        EXPECT_NE(entry.path().filename().string().rfind(name + ".partial", 0), 0u) << entry.path();
}

TEST(GimpSave, AnOpaqueEntryZeroPixelWithoutAnotherEntryOfItsColourIsRefusedByLayerPlaceAndColour) {
    Parsed unique(fixture_path(kUnique));
    char colour[8];
    snprintf(colour, sizeof colour, "#%02X%02X%02X", unique.image.palette[0], unique.image.palette[1],
             unique.image.palette[2]);
    const Painted p = painted(kPaintUnique);
    ASSERT_EQ(p.channels, (std::vector<int>{0, 255}));
    expect_refused(kPaintUnique, {"Layer \"" + p.layer + "\"", "x " + std::to_string(p.x) + ", y " + std::to_string(p.y),
                                  colour});
}

TEST(GimpSave, AColourMapOf255OrFewerEntriesIsShiftedUpBehindTransparentBlack) {
    EXPECT_EQ(Report::get().one(kSmallMap, "save"), (Fields{"ok"}));
    Parsed saved(saved_path(kSmallMap));
    ASSERT_TRUE(saved.ok) << saved.error;
    ASSERT_EQ(saved.pages(), 1u);
    // Entry 0 black, then the image's red, green and blue; alpha 100 is
    // transparent, 128 opaque; no guides or parasite: offsets from the corner.
    Bytes palette(768, 0);
    const uint8_t colours[] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    std::copy(colours, colours + sizeof colours, palette.begin());
    EXPECT_EQ(saved.palette(), palette);
    // Stored indices are the image's own plus one: 1 is red, 2 green and 3 blue, while 0 marks the
    // transparent pixels.
    EXPECT_EQ(saved.indices(0), (Bytes{1, 3, 0, 2, 2, 0, 0, 0}));
    EXPECT_EQ(saved.x(0), 1);
    EXPECT_EQ(saved.y(0), 1);
    EXPECT_EQ(saved.image.width, 6);
    EXPECT_EQ(saved.image.height, 4);
    EXPECT_EQ(saved.image.appDataSize, 0u);
}

TEST(GimpSave, ALayerWiderThanAPageCanBeIsRefused) {
    // 65536 is one more than a 16-bit width field can hold.
    expect_refused(kWideLayer, {"Layer \"Wide\" is 65536 x 1 pixels, larger than an STI page can be (65535 x 65535)."});
}

TEST(GimpSave, ANewRgbImageIsRefusedWithoutGimpsExportStep) {
    expect_refused(kRgbSave, {"STI holds indexed images", "Image > Mode > Indexed"});
}

TEST(GimpSave, A16BitFileComesBackAs16BitByteForByte) {
    // The fixture is listed first, so the test has a file to check even without a corpus.
    std::vector<std::pair<std::string, std::string>> files = {{kRgb16, fixture_path(kRgb16)}};
    for (const std::string& path : sti_test::corpus_files(STI_CORPUS_DIR)) {
        Parsed file(path);
        if (file.ok && (file.image.flags & STI_RGB)) files.push_back({"corpus/" + sti_test::file_name(path), path});
    }
    for (const auto& f : files) {
        SCOPED_TRACE(f.first);
        EXPECT_EQ(Report::get().one(f.first, "save"), (Fields{"ok"}));
        Parsed before(f.second), after(saved_path(sti_test::file_name(f.second)));
        ASSERT_TRUE(after.ok) << after.error;
        // Whole files are compared, which covers header, pixels and application data at once.
        EXPECT_TRUE(after.bytes == before.bytes);
    }
}

TEST(GimpSave, A16BitPictureConvertedToIndexedInGimpIsStillSavedAs16Bit) {
    EXPECT_EQ(Report::get().one(kIndexedRgb16, "save"), (Fields{"ok"}));
    Parsed before(fixture_path(kRgb16)), after(saved_path(kIndexedRgb16));
    // For the bytes to match, the colours of the indexed image must pack back to the same 16-bit
    // value at each pixel.
    EXPECT_TRUE(after.bytes == before.bytes);
}

TEST(GimpSave, APaintedPixelOfA16BitPictureTakesItsRounded565Value) {
    const Painted p = painted(kPaintRgb16);
    ASSERT_EQ(p.channels.size(), 3u);
    EXPECT_EQ(Report::get().one(kPaintRgb16, "save"), (Fields{"ok"}));
    Parsed before(fixture_path(kRgb16)), after(saved_path(kPaintRgb16));
    ASSERT_TRUE(after.ok) << after.error;
    Bytes expected = before.bytes;
    const size_t at = STI_HEADER_SIZE + 2 * ((size_t)p.y * before.image.width + p.x);
    const uint16_t value =
        sti_pack_rgb565((uint8_t)p.channels[0], (uint8_t)p.channels[1], (uint8_t)p.channels[2]);
    expected[at] = (uint8_t)value;
    expected[at + 1] = (uint8_t)(value >> 8);
    EXPECT_TRUE(after.bytes == expected);
}

}  // namespace
}  // namespace gimp_test
