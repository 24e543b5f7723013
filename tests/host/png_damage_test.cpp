// Damaged PNGs as the host program reads them for `save` and for `edit
// --replace`, natively and on Windows alike: each refused with the same
// words and nothing written, or read as the one reading says, its first
// pixel transparent or not.
#include "png_damage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "module_fixture.h"
#include "parsed_sti.h"
#include "run_host_program.h"

namespace {

using png_damage::Bytes;

class PngDamageTest : public ModuleTest {
protected:
    // What the host program wrote to standard error, its line breaks as
    // written natively.
    std::string Errors() {
        const std::vector<uint8_t> bytes = ReadBack(ErrorsPath());
        std::string text;
        for (uint8_t b : bytes)
            if (b != '\r') text.push_back((char)b);
        return text;
    }

    std::string ErrorsPath() const { return dir + "/errors.txt"; }
};

TEST_F(PngDamageTest, SaveAndEditReadEachDamagedPngOneWay) {
    // The PNG's two colours at entries 1 and 2 of the file's palette.
    sti_test::StiBuilder sprite;
    for (size_t i = 0; i < png_damage::kPalette.size(); ++i) sprite.palette[3 + i] = png_damage::kPalette[i];
    sprite.addPage(2, 1, Bytes{1, 2});
    const std::string input = WriteFile("RADIO.STI", sprite.build());
    for (const png_damage::Case& c : png_damage::Cases()) {
        SCOPED_TRACE(c.name);
        const std::string png = WriteFile("RADIO.PNG", c.png), saved = dir + "/SAVED.STI", edited = dir + "/EDITED.STI";
        const int saveCode = RunHostProgram({"--module", STI_MODULE_PATH, "save", png, saved}, "", ErrorsPath());
        const std::string saveErrors = Errors();
        const int editCode =
            RunHostProgram({"--module", STI_MODULE_PATH, "edit", input, edited, "--replace", png}, "", ErrorsPath());
        const std::string editErrors = Errors();
        if (!c.refusal.empty()) {
            const std::string line = "stihost: cannot read PNG " + png + ": " + c.refusal + "\n";
            EXPECT_EQ(saveCode, 3);
            EXPECT_EQ(saveErrors, line);
            EXPECT_EQ(editCode, 3);
            EXPECT_EQ(editErrors, line);
            EXPECT_FALSE(std::filesystem::exists(saved));
            EXPECT_FALSE(std::filesystem::exists(edited));
            continue;
        }
        ASSERT_EQ(saveCode, 0) << saveErrors;
        ASSERT_EQ(editCode, 0) << editErrors;
        // A new document's palette is its own: only index 0 is known.
        const sti_test::Parsed fromSave(ReadBack(saved));
        ASSERT_TRUE(fromSave.ok);
        const Bytes savedPage = fromSave.Page(0);
        EXPECT_EQ(savedPage[0] == 0, c.firstTransparent);
        EXPECT_NE(savedPage[1], 0);
        const sti_test::Parsed fromEdit(ReadBack(edited));
        ASSERT_TRUE(fromEdit.ok);
        EXPECT_EQ(fromEdit.Page(0), (Bytes{(uint8_t)(c.firstTransparent ? 0 : 1), 2}));
        std::filesystem::remove(saved);
        std::filesystem::remove(edited);
    }
}

}  // namespace
