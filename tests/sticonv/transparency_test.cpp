// The rule for transparency on import, through real PNG files of every
// kind that carries transparency: alpha below 128 gives index 0, from 128
// up the pixel is opaque and keeps its index or colour; the partly
// transparent pixels decided are counted in one line, only when there are
// any.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands.h"
#include "sticonv_support.h"

namespace {

using sticonv::Failure;
using sticonv_test::Bytes;
using sticonv_test::PngShape;

// The alphas every case runs through, one pixel each.
const Bytes kAlphas = {0, 1, 127, 128, 254, 255};
const uint8_t kGrey = 90;  // entry 5's colour, so a grey PNG maps to it

Bytes palette_with_grey() {
    Bytes p = sti_test::test_palette();
    p[15] = p[16] = p[17] = kGrey;
    return p;
}

// Exports a one-page file of `palette` into folder/out.
void export_sprite(const std::string& folder, const Bytes& palette) {
    sti_test::StiBuilder b;
    b.palette = palette;
    b.addPage(6, 1, Bytes{1, 2, 3, 4, 5, 6});
    sticonv_test::write_bytes(folder + "/in.sti", b.build());
    Failure failure;
    ASSERT_TRUE(sticonv::export_folder(folder + "/in.sti", folder + "/out", false, &failure)) << failure.message;
}

PngShape six_pixels(uint8_t colourType) {
    PngShape shape;
    shape.width = (uint32_t)kAlphas.size();
    shape.colourType = colourType;
    return shape;
}

TEST(Transparency, BelowOneTwentyEightIsTransparentFromItOpaque) {
    const std::string folder = sticonv_test::test_folder();
    const Bytes palette = palette_with_grey();
    export_sprite(folder, palette);

    PngShape rgba = six_pixels(SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
    PngShape greyAlpha = six_pixels(SPNG_COLOR_TYPE_GRAYSCALE_ALPHA);
    for (uint8_t a : kAlphas) {
        rgba.rows.insert(rgba.rows.end(), {palette[15], palette[16], palette[17], a});
        greyAlpha.rows.insert(greyAlpha.rows.end(), {kGrey, a});
    }
    // The file's own palette: indices kept, each entry's tRNS alpha one of
    // kAlphas (entry 5 is left opaque, entry 0 transparent as export writes).
    PngShape kept = six_pixels(SPNG_COLOR_TYPE_INDEXED);
    kept.palette = palette;
    kept.alpha = {0, kAlphas[0], kAlphas[1], kAlphas[2], kAlphas[3], 255, kAlphas[4], kAlphas[5]};
    kept.rows = {1, 2, 3, 4, 6, 7};
    // Another palette: six entries of entry 5's colour, so each maps to 5.
    PngShape mapped = six_pixels(SPNG_COLOR_TYPE_INDEXED);
    for (size_t i = 0; i < kAlphas.size(); ++i) mapped.palette.insert(mapped.palette.end(), {kGrey, kGrey, kGrey});
    mapped.alpha = kAlphas;
    mapped.rows = {0, 1, 2, 3, 4, 5};
    // RGB with a tRNS colour key: the key's pixels are transparent.
    PngShape keyed = six_pixels(SPNG_COLOR_TYPE_TRUECOLOR);
    keyed.key = {1, 2, 3};
    for (int i : {5, -1, 9, -1, 200, 5}) {
        const Bytes rgb = i < 0 ? keyed.key : Bytes{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
        keyed.rows.insert(keyed.rows.end(), rgb.begin(), rgb.end());
    }
    // An exported page, opened and saved with index 7 made transparent.
    PngShape erased = kept;
    erased.alpha = {0, 255, 255, 255, 255, 255, 255, 0};

    const struct Case {
        const char* name;
        const PngShape& png;
        Bytes indices;
        size_t decided;
    } cases[] = {
        {"RGBA", rgba, {0, 0, 0, 5, 5, 5}, 4},
        {"grey with alpha", greyAlpha, {0, 0, 0, 5, 5, 5}, 4},
        {"indexed, the file's palette: tRNS per kept index", kept, {0, 0, 0, 4, 6, 7}, 4},
        {"indexed, another palette: tRNS, then the colour", mapped, {0, 0, 0, 5, 5, 5}, 4},
        {"RGB with a colour key", keyed, {5, 0, 9, 0, 200, 5}, 0},
        {"the file's palette with index 7 erased", erased, {1, 2, 3, 4, 6, 0}, 0},
    };
    const std::string page = folder + "/out/page-00000.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sticonv_test::write_bytes(page, sticonv_test::make_png(c.png));
        Failure failure;
        sticonv::Notes notes;
        ASSERT_TRUE(sticonv::import_folder(folder + "/out", folder + "/back.sti", &failure, &notes))
            << failure.message;
        sticonv_test::StiContent content;
        std::string error;
        ASSERT_TRUE(sticonv_test::read_content(sticonv_test::read_bytes(folder + "/back.sti"), &content, &error))
            << error;
        ASSERT_EQ(content.pages.size(), 1u);
        EXPECT_EQ(content.pages[0].indices, c.indices);
        const sticonv::Notes expected =
            c.decided == 0 ? sticonv::Notes()
                           : sticonv::Notes{page + ": " + std::to_string(c.decided) +
                                            " partly transparent pixels taken as transparent (alpha below 128) or "
                                            "opaque"};
        EXPECT_EQ(notes, expected);
    }
}

// The program prints the count on standard error, one line per PNG with
// any such pixel, before a batch's own count; the file is written.
TEST(Transparency, TheCountLineAsTheUserSeesIt) {
    const std::string folder = sticonv_test::test_folder();
    const Bytes palette = palette_with_grey();
    export_sprite(folder, palette);
    const std::string page = folder + "/out/page-00000.png";
    PngShape soft = six_pixels(SPNG_COLOR_TYPE_GRAYSCALE_ALPHA);
    soft.rows = {kGrey, 255, kGrey, 255, kGrey, 200, kGrey, 255, kGrey, 0, kGrey, 255};
    sticonv_test::write_bytes(page, sticonv_test::make_png(soft));
    const std::string line =
        "sticonv: " + page + ": 1 partly transparent pixel taken as transparent (alpha below 128) or opaque\n";

    sticonv_test::ProgramResult r = sticonv_test::run_sticonv({"import", folder + "/out", folder + "/a.sti"}, folder);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.errors, line);
    EXPECT_TRUE(std::filesystem::exists(folder + "/a.sti"));

    r = sticonv_test::run_sticonv({"import", "--each", folder + "/out", folder + "/batch"}, folder);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.errors, line + "sticonv: 1 file imported, 0 failed\n");

    soft.rows[5] = 255;  // nothing left to decide: no line
    sticonv_test::write_bytes(page, sticonv_test::make_png(soft));
    r = sticonv_test::run_sticonv({"import", folder + "/out", folder + "/b.sti"}, folder);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.errors, "");
}

}  // namespace
