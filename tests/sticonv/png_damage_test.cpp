// Damaged PNGs as `sticonv import` reads them, the native program and the
// Windows one alike (this suite runs against both): each refused with the
// same words and nothing written, or read as the one reading says, its
// first pixel transparent or not.
#include "png_damage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sticonv_support.h"

namespace {

using sticonv_test::Bytes;

TEST(PngDamage, ImportReadsEachDamagedPngOneWay) {
    const std::string folder = sticonv_test::test_folder();
    // The PNG's two colours at entries 1 and 2 of the file's palette.
    sti_test::StiBuilder sprite;
    for (size_t i = 0; i < png_damage::kPalette.size(); ++i) sprite.palette[3 + i] = png_damage::kPalette[i];
    sprite.addPage(2, 1, Bytes{1, 2});
    const Bytes file = sprite.build();
    int row = 0;
    for (const png_damage::Case& c : png_damage::Cases()) {
        SCOPED_TRACE(c.name);
        const std::string dir = sticonv_test::row_folder(folder, row++);
        const std::string pages = sticonv_test::export_as(file, dir, "RADIO.STI", "RADIO");
        ASSERT_FALSE(pages.empty());
        const std::string page = pages + "/page-00000.png";
        sticonv_test::write_bytes(page, c.png);
        const std::string back = dir + "/BACK.STI";
        const sticonv_test::ProgramResult result = sticonv_test::run_sticonv({"import", pages, back}, dir);
        if (!c.refusal.empty()) {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.errors, "sticonv: " + page + ": " + c.refusal + "\n");
            EXPECT_FALSE(std::filesystem::exists(back));
            continue;
        }
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.errors, "");
        sticonv_test::StiContent content;
        std::string error;
        ASSERT_TRUE(sticonv_test::read_content(sticonv_test::read_bytes(back), &content, &error)) << error;
        ASSERT_EQ(content.pages.size(), 1u);
        EXPECT_EQ(content.pages[0].indices, (Bytes{(uint8_t)(c.firstTransparent ? 0 : 1), 2}));
    }
}

}  // namespace
