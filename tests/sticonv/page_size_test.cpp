// A page PNG of another size than its manifest page records: taken at its
// own size with its offsets kept, in one line that says so; the header
// takes the new size only in a one-page file whose header had the page's
// size, in a line of its own. Run through the program under test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands.h"
#include "sticonv_support.h"

namespace {

using sticonv_test::Bytes;

struct Size {
    uint16_t width, height;
};

TEST(PageSize, AnotherSizeKeepsTheOffsetsAndTheHeaderFollowsOnlyItsOnePage) {
    const std::string folder = sticonv_test::test_folder();
    const struct Case {
        const char* name;
        std::vector<Size> pages;  // as the file has them; page 0 at x -25, y -83
        Size header;
        Size png;        // page 0's new PNG
        Size newHeader;  // the header imported
    } cases[] = {
        {"one page, header of its size, grown", {{3, 2}}, {3, 2}, {5, 4}, {5, 4}},
        {"one page, header of its size, cropped", {{3, 2}}, {3, 2}, {2, 1}, {2, 1}},
        {"one page, header of its size, the same size", {{3, 2}}, {3, 2}, {3, 2}, {3, 2}},
        {"one page, header of another size", {{3, 2}}, {10, 10}, {5, 4}, {10, 10}},
        {"two pages, header of the first's size", {{3, 2}, {3, 2}}, {3, 2}, {5, 4}, {3, 2}},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = sticonv_test::row_folder(folder, row++);
        sti_test::StiBuilder b;
        b.width = c.header.width;
        b.height = c.header.height;
        for (size_t p = 0; p < c.pages.size(); ++p) {
            const Size s = c.pages[p];
            const Bytes indices((size_t)s.width * s.height, (uint8_t)(p + 1));
            b.addSub(s.width, s.height, sti_test::etrle_encode(indices.data(), s.width, s.height),
                     p == 0 ? (uint16_t)-25 : 0, p == 0 ? (uint16_t)-83 : 0);
        }
        const Bytes file = b.build();
        const std::string flame = sticonv_test::export_as(file, dir, "FLAME.STI", "flame");
        ASSERT_FALSE(flame.empty());
        const std::string page = flame + "/page-00000.png";
        const Bytes painted((size_t)c.png.width * c.png.height, 7);
        Bytes png;
        std::string error;
        ASSERT_TRUE(sticonv::encode_indexed_png(painted.data(), c.png.width, c.png.height, b.palette.data(), &png,
                                                &error))
            << error;
        sticonv_test::write_bytes(page, png);

        const std::string out = dir + "/FLAME-NEW.STI";
        const sticonv_test::ProgramResult r = sticonv_test::run_sticonv({"import", flame, out}, dir);
        EXPECT_EQ(r.exitCode, 0);
        std::string lines;
        const Size was = c.pages[0];
        if (c.png.width != was.width || c.png.height != was.height)
            lines += "sticonv: " + page + ": " + std::to_string(c.png.width) + " x " + std::to_string(c.png.height) +
                     ", the manifest's page was " + std::to_string(was.width) + " x " + std::to_string(was.height) +
                     "; its offsets are kept (x -25, y -83): change x and y in sti.json if it grew to the left or "
                     "upwards\n";
        if (c.newHeader.width != c.header.width || c.newHeader.height != c.header.height)
            lines += "sticonv: " + flame + "/sti.json: the header's size follows the page: " +
                     std::to_string(c.newHeader.width) + " x " + std::to_string(c.newHeader.height) + "\n";
        EXPECT_EQ(r.errors, lines);

        sticonv_test::StiContent before, after;
        ASSERT_TRUE(sticonv_test::read_content(file, &before, &error)) << error;
        ASSERT_TRUE(sticonv_test::read_content(sticonv_test::read_bytes(out), &after, &error)) << error;
        EXPECT_EQ(after.width, c.newHeader.width);
        EXPECT_EQ(after.height, c.newHeader.height);
        ASSERT_EQ(after.pages.size(), before.pages.size());
        for (size_t p = 1; p < before.pages.size(); ++p) EXPECT_TRUE(after.pages[p] == before.pages[p]) << p;
        const sticonv_test::StiContent::Page& first = after.pages[0];
        EXPECT_EQ(first.width, c.png.width);
        EXPECT_EQ(first.height, c.png.height);
        EXPECT_EQ(first.preserved1, (uint16_t)-25);
        EXPECT_EQ(first.preserved2, (uint16_t)-83);
        EXPECT_EQ(first.indices, painted);
    }
}

}  // namespace
