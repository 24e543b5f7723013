// Results the host program's commands give a user: an indexed save never
// turns an opaque colour transparent, a --page that names no page is an
// error, and the largest pages are written as PNG (or, where the build
// cannot, refused with their size before anything is written).
#include <string.h>

#include <string>
#include <vector>

#include "module_fixture.h"
#include "page_check.h"
#include "parsed_sti.h"
#include "run_host_program.h"
#include "save_sequence.h"
#include "sti_builder.h"

#ifdef STIHOST_PNG_WRITER_spng
#include <spng.h>
#endif

using sti_test::Bytes;
using sti_test::Parsed;
using sti_test::StiBuilder;

namespace {

class CommandResultsTest : public ModuleTest {
protected:
    int Stihost(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--module", STI_MODULE_PATH});
        return RunHostProgram(arguments);
    }
};

// An opaque RGB PNG of `colours` distinct colours, one pixel each, the
// first one again at the end.
PngImage OpaqueColours(int colours) {
    PngImage png;
    png.width = colours + 1;
    png.height = 1;
    png.channels = 3;
    for (int i = 0; i <= colours; ++i) {
        int c = i == colours ? 0 : i;
        png.samples.insert(png.samples.end(), {(uint8_t)(c * 7), (uint8_t)(c >> 5), 200});
    }
    return png;
}

TEST_F(CommandResultsTest, IndexedSaveKeepsEveryOpaqueColourOpaque) {
    struct Case {
        int colours;
        const char* transparentIndex;  // null: the default
        int exit;
    };
    const Case cases[] = {{2, nullptr, 0}, {255, nullptr, 0}, {255, "9", 0}, {256, nullptr, 1}, {256, "9", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colours) + " colours, index " + (c.transparentIndex ? c.transparentIndex : "-"));
        PngImage png = OpaqueColours(c.colours);
        std::string error;
        ASSERT_TRUE(SavePng(dir + "/opaque.png", png, &error)) << error;
        std::vector<std::string> arguments = {"save", dir + "/opaque.png", dir + "/opaque.sti", "--mode", "indexed"};
        if (c.transparentIndex) arguments.insert(arguments.end(), {"--transparent-index", c.transparentIndex});
        remove((dir + "/opaque.sti").c_str());
        ASSERT_EQ(Stihost(arguments), c.exit);
        if (c.exit != 0) continue;
        Parsed out(ReadBack(dir + "/opaque.sti"));
        ASSERT_TRUE(out.ok);
        Bytes page = out.Page(0);
        for (size_t i = 0; i < page.size(); ++i) {
            ASSERT_NE(page[i], 0) << "pixel " << i;
            ASSERT_EQ(memcmp(out.image.palette + 3 * page[i], &png.samples[3 * i], 3), 0) << "pixel " << i;
        }
        EXPECT_EQ(page.front(), page.back());
    }
    Document document;
    std::string error;
    EXPECT_FALSE(DocumentFromPng(OpaqueColours(256), SaveMode::indexed, 0, &document, &error));
    EXPECT_EQ(error, "indexed mode needs a PNG with at most 255 opaque colours (one entry stands for transparency)");
}

TEST_F(CommandResultsTest, PageArgumentMustNameAPageWithASize) {
    StiBuilder five;
    five.addPage(2, 2, Bytes(4, 1));
    five.addSub(0, 0, {});
    five.addPage(3, 1, Bytes(3, 2));
    five.addSub(4, 0, {});
    five.addPage(1, 1, Bytes(1, 3));
    const std::string fivePath = WriteFile("five.sti", five.build());
    const std::string picturePath = WriteFile("picture.sti", StiBuilder::uncompressed(2, 1, Bytes{1, 2}).build());
    const std::string emptyPath = WriteFile("empty.sti", StiBuilder().build());
    struct Case {
        const std::string* path;
        const char* page;
        int exit;
        std::string message;  // CheckPageArgument's, for a refusal
    };
    const Case cases[] = {
        {&fivePath, "2", 0, ""},
        {&fivePath, "4", 0, ""},
        {&fivePath, "5", 1, fivePath + " has 5 pages (0 to 4); there is no page 5"},
        {&fivePath, "999", 1, fivePath + " has 5 pages (0 to 4); there is no page 999"},
        {&fivePath, "99999999999", 1, fivePath + " has 5 pages (0 to 4); there is no page 99999999999"},
        {&fivePath, "1", 1, "page 1 of " + fivePath + " is empty (0 x 0)"},
        {&fivePath, "3", 1, "page 3 of " + fivePath + " is empty (4 x 0)"},
        {&fivePath, "-1", 2, "--page needs a page number (0, 1, ...), not \"-1\""},
        {&fivePath, "two", 2, "--page needs a page number (0, 1, ...), not \"two\""},
        {&picturePath, "0", 0, ""},
        {&picturePath, "1", 1, picturePath + " has 1 page (0); there is no page 1"},
        {&emptyPath, "0", 1, emptyPath + " has no pages; there is no page 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.path + " --page " + c.page);
        std::string error;
        PageCheck verdict = CheckPageArgument(*c.path, c.page, &error);
        EXPECT_EQ(verdict == PageCheck::ok, c.exit == 0);
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(Stihost({"open", *c.path, "-o", dir + "/page.png", "--page", c.page}), c.exit);
        EXPECT_EQ(Stihost({"edit", *c.path, dir + "/page.sti", "--page", c.page}), c.exit);
    }
}

#ifdef STIHOST_PNG_WRITER_spng
// A 30000 x 30000 page, transparent but for three pixels at the top left
// and one at the bottom right, opened by the program and written as PNG;
// the PNG is read back a row at a time.
TEST_F(CommandResultsTest, LargestPageIsWrittenAsPng) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the page takes 6 GB in the program; too much beside the address sanitizer's shadow";
#endif
    const uint32_t side = 30000;
    Bytes stream = {0x03, 1, 2, 3, 0x00};
    stream.insert(stream.end(), side - 2, 0x00);
    stream.insert(stream.end(), {0xFF, 0x01, 7, 0x00});
    StiBuilder b;
    b.addSub((uint16_t)side, (uint16_t)side, stream);
    std::string input = WriteFile("largest.sti", b.build());
    ASSERT_EQ(Stihost({"open", input, "-o", dir + "/largest.png", "--page", "0"}), 0);

    FILE* file = fopen((dir + "/largest.png").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    spng_ctx* ctx = spng_ctx_new(0);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(spng_set_png_file(ctx, file), 0);
    struct spng_ihdr ihdr;
    ASSERT_EQ(spng_get_ihdr(ctx, &ihdr), 0);
    EXPECT_EQ(ihdr.width, side);
    EXPECT_EQ(ihdr.height, side);
    EXPECT_EQ(ihdr.color_type, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
    EXPECT_EQ(ihdr.bit_depth, 8);
    ASSERT_EQ(spng_decode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE), 0);
    const Bytes palette = sti_test::test_palette();
    std::vector<uint8_t> expected(4 * side), row(4 * side);
    for (uint32_t x = 0; x < side; ++x) {
        memcpy(&expected[4 * x], &palette[0], 3);
        expected[4 * x + 3] = 0;
    }
    int status = 0;
    for (uint32_t y = 0; y < side && status == 0; ++y) {
        status = spng_decode_row(ctx, row.data(), row.size());
        ASSERT_TRUE(status == 0 || (status == SPNG_EOI && y == side - 1)) << spng_strerror(status) << " at row " << y;
        std::vector<uint8_t> want = expected;
        if (y == 0)
            for (int x = 0; x < 3; ++x) {
                memcpy(&want[4 * x], &palette[3 * (x + 1)], 3);
                want[4 * x + 3] = 255;
            }
        if (y == side - 1) {
            memcpy(&want[4 * 127], &palette[3 * 7], 3);
            want[4 * 127 + 3] = 255;
        }
        ASSERT_EQ(row, want) << "row " << y;
    }
    EXPECT_EQ(status, SPNG_EOI);
    spng_ctx_free(ctx);
    fclose(file);
}
#else
// Where PNG files are written through the Windows Imaging Component, which
// takes one buffer of at most 4 GiB, a larger picture (never a page's: 30000
// x 30000 of four channels fits) is refused with its size before any row is
// asked for or any file made.
TEST_F(CommandResultsTest, PngTooLargeForThisBuildIsRefusedWithItsSize) {
    std::string path = dir + "/large.png";
    bool asked = false;
    std::string error;
    EXPECT_FALSE(SavePngRows(path, 40000, 30000, 4, [&](int32_t, uint8_t*) { asked = true; }, &error));
    EXPECT_FALSE(asked);
    EXPECT_NE(error.find("40000 x 30000"), std::string::npos) << error;
    Bytes bytes;
    EXPECT_FALSE(ReadFileBytes(path, &bytes, &error));
}
#endif

// A PNG that cannot be written leaves nothing behind and says so.
TEST_F(CommandResultsTest, FailedPngWriteReportsIt) {
    std::string error;
    std::string path = dir + "/no/such/folder/out.png";
    EXPECT_FALSE(SavePngRows(path, 2, 2, 3, [](int32_t, uint8_t* row) { memset(row, 1, 6); }, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
}

}  // namespace
