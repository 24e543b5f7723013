// The rule for transparency on import, through real PNG files of every
// kind that carries transparency: alpha below 128 gives index 0, from 128
// up the pixel is opaque and keeps its index or colour; the partly
// transparent pixels decided are counted in one line, only when there are
// any. A PNG that says nothing of transparency is opaque, and says so;
// colours outside entries 1 to 255 are refused, or mapped with --nearest.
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

// Entry 0 black, and near-black entries 200 (10, 10, 10) and 201 (30, 30,
// 30); `repeated`: black at entries 7 and 9 too, as many of the game's
// palettes have it. Entry 5 is grey 90 for grey PNGs.
Bytes palette_with_black(bool repeated) {
    Bytes p = palette_with_grey();
    const std::vector<std::pair<int, uint8_t>> entries = {{0, 0}, {200, 10}, {201, 30}};
    for (const auto& e : entries) p[3 * e.first] = p[3 * e.first + 1] = p[3 * e.first + 2] = e.second;
    for (int i : {7, 9})
        if (repeated) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = 0;
    return p;
}

PngShape pixels_of(uint8_t colourType, uint32_t width, const Bytes& rows) {
    PngShape shape;
    shape.colourType = colourType;
    shape.width = width;
    shape.rows = rows;
    return shape;
}

PngShape indexed_png(const Bytes& palette, const Bytes& alpha, const Bytes& indices) {
    PngShape shape = pixels_of(SPNG_COLOR_TYPE_INDEXED, (uint32_t)indices.size(), indices);
    shape.palette = palette;
    shape.alpha = alpha;
    return shape;
}

// Each PNG imported by the program under test (natively, or the Windows
// build under Wine) as the one page of a folder exported with its
// palette, with --nearest and without: the indices, exit code and lines.
// Without --nearest a row either gives the same file and lines, or is
// refused with `refusal` and writes nothing.
TEST(Transparency, OnlyWhatThePngSaysWithAndWithoutNearest) {
    const std::string folder = sticonv_test::test_folder();
    const Bytes repeated = palette_with_black(true), alone = palette_with_black(false);
    const Bytes black = {0, 0, 0}, grey = {kGrey, kGrey, kGrey};
    // (12, 8, 10) is nearest to entry 200; (20, 20, 20) as near to 200 as to
    // 201, so the lower wins; (1, 1, 1) nearest to black, which only entry 0
    // holds in `alone`, so there entry 200.
    const Bytes near = {12, 8, 10}, tie = {20, 20, 20}, dark = {1, 1, 1};
    const Bytes own = {0, 7, 9, 5, 200};  // indices in the file's palette
    auto rgb = [](std::vector<Bytes> colours) {
        Bytes rows;
        for (const Bytes& c : colours) rows.insert(rows.end(), c.begin(), c.end());
        return pixels_of(SPNG_COLOR_TYPE_TRUECOLOR, (uint32_t)colours.size(), rows);
    };
    const std::string opaqueBlack = "the PNG has no transparency (no alpha, no tRNS); ";
    PngShape keyed = rgb({black, {1, 2, 3}, grey});
    keyed.key = {1, 2, 3};
    PngShape greyKeyed = pixels_of(SPNG_COLOR_TYPE_GRAYSCALE, 3, {0, kGrey, 0});
    greyKeyed.key = {0};
    const PngShape rgba = pixels_of(SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 4,
                                    {0, 0, 0, 255, 0, 0, 0, 0, kGrey, kGrey, kGrey, 200, 12, 8, 10, 255});

    const struct Case {
        const char* name;
        const Bytes& palette;
        PngShape png;
        Bytes indices;                   // with --nearest
        std::vector<std::string> lines;  // with --nearest, each after "sticonv: PAGE: "
        const char* refusal;             // without --nearest, after "sticonv: PAGE: "; null: as with it
    } cases[] = {
        {"RGB without alpha: black takes the lowest other black",
         repeated,
         rgb({black, grey, black, black}),
         {7, 5, 7, 7},
         {opaqueBlack + "3 pixels of entry 0's colour (0, 0, 0) are taken as opaque"},
         nullptr},
        {"RGB without alpha: black that only entry 0 holds",
         alone,
         rgb({black, grey, black}),
         {200, 5, 200},
         {opaqueBlack + "2 pixels of entry 0's colour (0, 0, 0) are taken as opaque",
          "2 pixels of 1 colour mapped to the nearest palette entry"},
         "pixel at x 0, y 0 has colour (0, 0, 0), which palette entries 1 to 255 do not hold; 2 pixels of 1 colour "
         "are outside entries 1 to 255 (use --nearest)"},
        {"RGB without alpha: near colours, a tie to the lower entry, never entry 0",
         repeated,
         rgb({near, tie, dark, grey, near, black}),
         {200, 200, 7, 5, 200, 7},
         {opaqueBlack + "1 pixel of entry 0's colour (0, 0, 0) is taken as opaque",
          "4 pixels of 3 colours mapped to the nearest palette entries"},
         "pixel at x 0, y 0 has colour (12, 8, 10), which palette entries 1 to 255 do not hold; 4 pixels of 3 "
         "colours are outside entries 1 to 255 (use --nearest)"},
        {"RGB without alpha: a dark colour where only entry 0 is black",
         alone,
         rgb({grey, dark}),
         {5, 200},
         {"1 pixel of 1 colour mapped to the nearest palette entry"},
         "pixel at x 1, y 0 has colour (1, 1, 1), which palette entries 1 to 255 do not hold; 1 pixel of 1 colour "
         "is outside entries 1 to 255 (use --nearest)"},
        {"RGBA: alpha decides, a near colour mapped",
         repeated,
         rgba,
         {7, 0, 5, 200},
         {"1 pixel of 1 colour mapped to the nearest palette entry",
          "1 partly transparent pixel taken as transparent (alpha below 128) or opaque"},
         "pixel at x 3, y 0 has colour (12, 8, 10), which palette entries 1 to 255 do not hold; 1 pixel of 1 colour "
         "is outside entries 1 to 255 (use --nearest)"},
        {"RGB with a colour key: the key is transparent, black is opaque", repeated, keyed, {7, 0, 5}, {}, nullptr},
        {"grey without alpha", repeated, pixels_of(SPNG_COLOR_TYPE_GRAYSCALE, 3, {0, kGrey, 0}), {7, 5, 7},
         {opaqueBlack + "2 pixels of entry 0's colour (0, 0, 0) are taken as opaque"}, nullptr},
        {"grey with a key on black", alone, greyKeyed, {0, 5, 0}, {}, nullptr},
        {"indexed, the file's palette, no tRNS: index 0 is transparent, the rest kept",
         repeated, indexed_png(repeated, {}, own), own, {}, nullptr},
        {"the same where only entry 0 is black", alone, indexed_png(alone, {}, own), own, {}, nullptr},
        {"indexed, the file's palette, tRNS makes index 0 opaque",
         repeated, indexed_png(repeated, {255}, {0, 9, 5}), {7, 9, 5}, {}, nullptr},
        {"the same where only entry 0 is black",
         alone,
         indexed_png(alone, {255}, {0, 9, 5}),
         {200, 9, 5},
         {"1 pixel of 1 colour mapped to the nearest palette entry"},
         "pixel at x 0, y 0 has colour (0, 0, 0), which palette entries 1 to 255 do not hold; 1 pixel of 1 colour "
         "is outside entries 1 to 255 (use --nearest)"},
        {"indexed, another palette, no tRNS: opaque everywhere",
         repeated,
         indexed_png({kGrey, kGrey, kGrey, 0, 0, 0, 12, 8, 10}, {}, {1, 0, 1, 2}),
         {7, 5, 7, 200},
         {opaqueBlack + "2 pixels of entry 0's colour (0, 0, 0) are taken as opaque",
          "1 pixel of 1 colour mapped to the nearest palette entry"},
         "pixel at x 3, y 0 has colour (12, 8, 10), which palette entries 1 to 255 do not hold; 1 pixel of 1 colour "
         "is outside entries 1 to 255 (use --nearest)"},
        {"indexed, another palette whose tRNS makes black transparent",
         alone, indexed_png({0, 0, 0, kGrey, kGrey, kGrey}, {0}, {0, 1, 0}), {0, 5, 0}, {}, nullptr},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = sticonv_test::row_folder(folder, row++);
        sti_test::StiBuilder b;
        b.palette = c.palette;
        b.addPage((uint16_t)c.png.width, 1, Bytes(c.png.width, 1));
        const std::string sprite = sticonv_test::export_as(b.build(), dir, "SPRITE.STI", "sprite");
        ASSERT_FALSE(sprite.empty());
        const std::string page = sprite + "/page-00000.png";
        sticonv_test::write_bytes(page, sticonv_test::make_png(c.png));

        std::string lines;
        for (const std::string& line : c.lines) lines += "sticonv: " + page + ": " + line + "\n";
        for (bool nearest : {true, false}) {
            SCOPED_TRACE(nearest ? "--nearest" : "without --nearest");
            const std::string out = dir + (nearest ? "/NEAREST.STI" : "/PLAIN.STI");
            std::vector<std::string> arguments = {"import", sprite, out};
            if (nearest) arguments.push_back("--nearest");
            const sticonv_test::ProgramResult r = sticonv_test::run_sticonv(arguments, dir);
            if (!nearest && c.refusal != nullptr) {
                EXPECT_EQ(r.exitCode, 1);
                EXPECT_EQ(r.errors, "sticonv: " + page + ": " + c.refusal + "\n");
                EXPECT_FALSE(sticonv_test::fs::exists(out));
                continue;
            }
            EXPECT_EQ(r.exitCode, 0);
            // Without --nearest a row that needs none says nothing of it.
            EXPECT_EQ(r.errors, lines);
            sticonv_test::StiContent content;
            std::string error;
            ASSERT_TRUE(sticonv_test::read_content(sticonv_test::read_bytes(out), &content, &error)) << error;
            ASSERT_EQ(content.pages.size(), 1u);
            EXPECT_EQ(content.pages[0].indices, c.indices);
        }
    }
}

}  // namespace
