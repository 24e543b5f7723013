// 16-bit RGB files through the converter: export gives an RGB PNG and a
// manifest of the 16-bit form that keeps its header bytes, import writes
// the 16-bit file back from any opaque PNG (byte for byte when nothing was
// edited), refuses transparency naming the pixel, and info names the form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "page_png.h"
#include "sticonv_support.h"

namespace {

using nlohmann::json;
using sticonv::Failure;
using sticonv_test::Bytes;
using sticonv_test::read_bytes;
using sticonv_test::read_text;
using sticonv_test::write_bytes;
using sticonv_test::write_text;
namespace fs = std::filesystem;

const Bytes kAppData = {'a', 'p', 'p', 0, 9};

// The kept bytes of rgb16_file as the manifest shows them.
const char kHeaderBytes[] = "01020304 00f80000e00700001f0000000000000005060500 b8f977 a4f812007a4df677a00a14ff";

// A 5 x 3 file as other tools write 16-bit files: the colour masks and
// depths real files carry, bytes of their own in the other uninterpreted
// ranges, flag bits 0x01 and 0x40 beside RGB, application data.
Bytes rgb16_file() {
    std::mt19937 rng(7);
    std::vector<uint16_t> pixels = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F};
    while (pixels.size() < 15) pixels.push_back((uint16_t)rng());
    sti_test::StiBuilder b = sti_test::StiBuilder::rgb(5, 3, pixels);
    b.unpackedSize = 30;
    b.flags |= 0x41;
    b.appData = kAppData;
    Bytes file = b.build();
    const Bytes kept[] = {{1, 2, 3, 4},
                          {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0, 0, 0, 0, 0, 5, 6, 5, 0},
                          {0xB8, 0xF9, 0x77},
                          {0xA4, 0xF8, 0x12, 0, 0x7A, 0x4D, 0xF6, 0x77, 0xA0, 0x0A, 0x14, 0xFF}};
    const size_t offsets[] = {12, 24, 45, 52};
    for (int r = 0; r < 4; ++r) std::copy(kept[r].begin(), kept[r].end(), file.begin() + offsets[r]);
    return file;
}

// What sti_decode_rgb565 gives for a file, 3 bytes a pixel.
Bytes decoded(const Bytes& file) {
    StiImage image;
    char error[256] = "";
    EXPECT_EQ(sti_parse(file.data(), file.size(), &image, error, sizeof error), 1) << error;
    Bytes rgb((size_t)3 * image.width * image.height);
    EXPECT_EQ(sti_decode_rgb565(&image, rgb.data(), error, sizeof error), 1) << error;
    sti_free(&image);
    return rgb;
}

// Exports `file` as folder/in.sti into folder/out.
void export_file(const std::string& folder, const Bytes& file) {
    write_bytes(folder + "/in.sti", file);
    Failure failure;
    ASSERT_TRUE(sticonv::export_folder(folder + "/in.sti", folder + "/out", false, &failure)) << failure.message;
}

TEST(Rgb16, ExportGivesRgbPngAndSixteenBitManifestAndImportGivesTheFileBack) {
    const std::string folder = sticonv_test::test_folder();
    const Bytes file = rgb16_file();
    export_file(folder, file);

    const json manifest = json::parse(read_text(folder + "/out/sti.json"));
    EXPECT_EQ(manifest["kind"], "16-bit RGB (5-6-5)");
    EXPECT_EQ(manifest["file"], "in.sti");
    EXPECT_FALSE(manifest.contains("palette"));
    EXPECT_FALSE(manifest.contains("unpackedSize"));
    EXPECT_EQ(manifest["extraFlags"], 0x41);
    EXPECT_EQ(manifest["headerBytes"], kHeaderBytes);
    EXPECT_EQ(manifest["appData"], "appdata.bin");
    EXPECT_EQ(manifest["pages"],
              json::array({{{"png", "page-00000.png"}, {"width", 5}, {"height", 3}, {"x", 0}, {"y", 0}}}));
    EXPECT_EQ(read_bytes(folder + "/out/appdata.bin"), kAppData);

    const Bytes png = read_bytes(folder + "/out/page-00000.png");
    EXPECT_EQ(png[25], SPNG_COLOR_TYPE_TRUECOLOR);
    sticonv::PngImage picture;
    std::string error;
    ASSERT_TRUE(sticonv::read_png(png.data(), png.size(), &picture, &error)) << error;
    const Bytes rgb = decoded(file);
    Bytes rgba;
    for (size_t i = 0; i < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    EXPECT_EQ(picture.samples, rgba);

    Failure failure;
    ASSERT_TRUE(sticonv::import_folder(folder + "/out", folder + "/back.sti", &failure)) << failure.message;
    EXPECT_EQ(read_bytes(folder + "/back.sti"), file);
}

// A folder exported before 16-bit files could be imported: "16-bit RGB",
// an all-zero palette and no header keys. It imports as a 16-bit file
// with the writer's own header, the masks real files have.
TEST(Rgb16, OlderExportImportsWithTheWritersHeader) {
    const std::string folder = sticonv_test::test_folder();
    export_file(folder, rgb16_file());
    json manifest = json::parse(read_text(folder + "/out/sti.json"));
    manifest["kind"] = "16-bit RGB";
    manifest["palette"] = json(256, {0, 0, 0});
    manifest.erase("extraFlags");
    manifest.erase("headerBytes");
    write_text(folder + "/out/sti.json", manifest.dump());
    Failure failure;
    ASSERT_TRUE(sticonv::import_folder(folder + "/out", folder + "/back.sti", &failure)) << failure.message;

    const Bytes back = read_bytes(folder + "/back.sti");
    Bytes expected = rgb16_file();
    sti_test::put_u32(expected, sti_test::STI_OFF_FLAGS, STI_RGB | 0x01);
    for (size_t at : {12, 13, 14, 15, 45, 46, 47}) expected[at] = 0;
    std::fill(expected.begin() + 52, expected.begin() + 64, 0);
    EXPECT_EQ(back, expected);
}

// Any 8-bit opaque PNG: RGB, RGBA, grey, grey with alpha, indexed; alpha
// from 128 up counts as opaque and gives the pixel's colour, with
// --nearest as without. The picture takes the PNG's size, the header
// keeps the manifest's bytes;
// each channel is rounded to nearest, so 4 and 5 (red, blue) and 2 and 3
// (green) fall on both sides of a step.
TEST(Rgb16, ImportTakesAnyOpaquePng) {
    const std::string folder = sticonv_test::test_folder();
    const Bytes original = rgb16_file();
    export_file(folder, original);
    sticonv_test::PngShape rgb;
    rgb.width = 4;
    rgb.colourType = SPNG_COLOR_TYPE_TRUECOLOR;
    rgb.rows = {4, 2, 4, 5, 3, 5, 255, 255, 255, 128, 128, 128};
    const std::vector<uint16_t> rgbValues = {0x0000, 0x0821, 0xFFFF, 0x8410};
    sticonv_test::PngShape rgba = rgb;
    rgba.colourType = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    rgba.rows = {4, 2, 4, 255, 5, 3, 5, 255, 255, 255, 255, 255, 128, 128, 128, 255};
    sticonv_test::PngShape rgbaFrom128 = rgba;
    rgbaFrom128.rows[3] = 128;
    rgbaFrom128.rows[7] = 254;
    sticonv_test::PngShape grey;
    grey.width = 2;
    grey.height = 2;
    grey.colourType = SPNG_COLOR_TYPE_GRAYSCALE;
    grey.rows = {0, 255, 128, 4};
    const std::vector<uint16_t> greyValues = {0x0000, 0xFFFF, 0x8410, 0x0020};
    sticonv_test::PngShape greyAlpha = grey;
    greyAlpha.colourType = SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
    greyAlpha.rows = {0, 255, 255, 255, 128, 255, 4, 255};
    sticonv_test::PngShape indexed;
    indexed.width = 3;
    indexed.colourType = SPNG_COLOR_TYPE_INDEXED;
    indexed.palette = {5, 3, 5, 255, 0, 0};
    indexed.alpha = {255};
    indexed.rows = {1, 0, 1};
    const struct Case {
        const char* name;
        const sticonv_test::PngShape& shape;
        std::vector<uint16_t> pixels;
        sticonv::Notes notes;
    } cases[] = {
        {"RGB", rgb, rgbValues, {}},
        {"RGBA, opaque", rgba, rgbValues, {}},
        {"RGBA, alpha 128 and 254",
         rgbaFrom128,
         rgbValues,
         {folder + "/out/page-00000.png: 2 partly transparent pixels taken as opaque (alpha 128 or more)"}},
        {"grey", grey, greyValues, {}},
        {"grey with alpha, opaque", greyAlpha, greyValues, {}},
        {"indexed, tRNS opaque", indexed, {0xF800, 0x0821, 0xF800}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(folder + "/out/page-00000.png", sticonv_test::make_png(c.shape));
        Failure failure;
        sticonv::Notes notes;
        ASSERT_TRUE(sticonv::import_folder(folder + "/out", folder + "/new.sti", &failure, &notes)) << failure.message;
        EXPECT_EQ(notes, c.notes);
        const Bytes expected = sti_test::StiBuilder::rgb((uint16_t)c.shape.width, (uint16_t)c.shape.height,
                                                         c.pixels).build();
        const Bytes back = read_bytes(folder + "/new.sti");
        ASSERT_EQ(back.size(), expected.size() + kAppData.size());
        EXPECT_EQ(sti_test::get_u16(back, sti_test::STI_OFF_WIDTH), c.shape.width);
        EXPECT_EQ(sti_test::get_u16(back, sti_test::STI_OFF_HEIGHT), c.shape.height);
        EXPECT_EQ(sti_test::get_u32(back, sti_test::STI_OFF_UNPACKED_SIZE), 2 * c.shape.width * c.shape.height);
        EXPECT_EQ(Bytes(back.begin() + 64, back.end() - kAppData.size()), Bytes(expected.begin() + 64, expected.end()));
        EXPECT_EQ(Bytes(back.begin() + 12, back.begin() + 16), Bytes(original.begin() + 12, original.begin() + 16));
        EXPECT_EQ(Bytes(back.begin() + 24, back.begin() + 44), Bytes(original.begin() + 24, original.begin() + 44));
        EXPECT_EQ(sti_test::get_u32(back, sti_test::STI_OFF_FLAGS), STI_RGB | 0x41u);
        // --nearest concerns palettes only: the same file and lines.
        sticonv::Notes nearestNotes;
        sticonv::ImportOptions nearest;
        nearest.nearest = true;
        ASSERT_TRUE(sticonv::import_folder(folder + "/out", folder + "/nearest.sti", &failure, &nearestNotes, nearest))
            << failure.message;
        EXPECT_EQ(nearestNotes, c.notes);
        EXPECT_EQ(read_bytes(folder + "/nearest.sti"), back);
    }
}

// The form has no transparency: a pixel of alpha below 128 is refused,
// named, and nothing is written; so is an index past the PNG's palette.
TEST(Rgb16, ImportRefusesTransparencyNamingThePixel) {
    const std::string folder = sticonv_test::test_folder();
    export_file(folder, rgb16_file());
    const std::string png = folder + "/out/page-00000.png";
    sticonv_test::PngShape partly;
    partly.width = 2;
    partly.height = 2;
    partly.rows = {9, 9, 9, 255, 9, 9, 9, 255, 9, 9, 9, 128, 1, 2, 3, 127};
    sticonv_test::PngShape clear = partly;
    clear.rows[3] = 0;
    sticonv_test::PngShape indexed;
    indexed.width = 3;
    indexed.colourType = SPNG_COLOR_TYPE_INDEXED;
    indexed.palette = {1, 2, 3, 4, 5, 6};
    indexed.alpha = {255, 0};
    indexed.rows = {0, 0, 1};
    sticonv_test::PngShape pastPalette = indexed;
    pastPalette.alpha.clear();
    pastPalette.rows = {0, 2, 1};
    const std::string opaqueOnly =
        "; a 16-bit RGB file has no transparency, so every pixel must be opaque (alpha 128 or more)";
    const struct Case {
        const char* name;
        const sticonv_test::PngShape& shape;
        std::string message;
    } cases[] = {
        {"alpha 127", partly, png + ": pixel at x 1, y 1 has colour (1, 2, 3) with alpha 127" + opaqueOnly},
        {"fully transparent", clear, png + ": pixel at x 0, y 0 has colour (9, 9, 9) with alpha 0" + opaqueOnly},
        {"transparent palette entry", indexed,
         png + ": pixel at x 2, y 0 has colour (4, 5, 6) with alpha 0" + opaqueOnly},
        {"index past the palette", pastPalette,
         png + ": pixel at x 1, y 0 has index 2, past the PNG's palette of 2 colours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(png, sticonv_test::make_png(c.shape));
        write_text(folder + "/old.sti", "old");
        Failure failure;
        EXPECT_FALSE(sticonv::import_folder(folder + "/out", folder + "/old.sti", &failure));
        EXPECT_EQ(failure.code, sticonv::kExitRefused);
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(read_text(folder + "/old.sti"), "old");
        EXPECT_FALSE(fs::exists(folder + "/old.sti.partial"));
    }

    // The program says the same, with its exit code.
    write_bytes(png, sticonv_test::make_png(partly));
    const sticonv_test::ProgramResult r =
        sticonv_test::run_sticonv({"import", folder + "/out", folder + "/x.sti"}, folder);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errors, "sticonv: " + cases[0].message + "\n");
    EXPECT_FALSE(fs::exists(folder + "/x.sti"));
}

// A batch takes 16-bit folders beside indexed ones, each under its own name.
TEST(Rgb16, BatchImportTakesSixteenBitFolders) {
    const std::string folder = sticonv_test::test_folder();
    sti_test::StiBuilder indexed;
    indexed.addPage(2, 1, Bytes{7, 0});
    write_bytes(folder + "/screen.sti", rgb16_file());
    write_bytes(folder + "/sprite.sti", indexed.build());
    sticonv_test::ProgramResult r =
        sticonv_test::run_sticonv({"export", folder + "/screen.sti", folder + "/sprite.sti", folder + "/x"}, folder);
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    r = sticonv_test::run_sticonv({"import", folder + "/x/screen", folder + "/x/sprite", folder + "/back"}, folder);
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.errors, "sticonv: 2 files imported, 0 failed\n");
    EXPECT_EQ(read_bytes(folder + "/back/screen.sti"), rgb16_file());
    sticonv_test::expect_same_content(indexed.build(), read_bytes(folder + "/back/sprite.sti"));
}

TEST(Rgb16, InfoNamesTheFormAndItsHeaderBytes) {
    const std::string folder = sticonv_test::test_folder();
    write_bytes(folder + "/in.sti", rgb16_file());
    std::ostringstream out;
    Failure failure;
    ASSERT_TRUE(sticonv::print_info(folder + "/in.sti", false, out, &failure)) << failure.message;
    EXPECT_EQ(out.str(), folder + "/in.sti\n"
                                  "  kind:        16-bit RGB (5-6-5)\n"
                                  "  flags:       0x45\n"
                                  "  header size: 5 x 3\n"
                                  "  header:      12-15 01020304, 24-43 00f80000e00700001f0000000000000005060500, "
                                  "45-47 b8f977, 52-63 a4f812007a4df677a00a14ff\n"
                                  "  pages:       1\n"
                                  "  app data:    5 bytes\n"
                                  "   page  width height  preserved1 preserved2       x       y\n"
                                  "      0      5      3           0          0       0       0\n");

    std::ostringstream jsonOut;
    ASSERT_TRUE(sticonv::print_info(folder + "/in.sti", true, jsonOut, &failure)) << failure.message;
    const json info = json::parse(jsonOut.str());
    EXPECT_EQ(info["kind"], "16-bit RGB (5-6-5)");
    EXPECT_FALSE(info.contains("unpackedSize"));
    EXPECT_EQ(info["extraFlags"], 0x41);
    EXPECT_EQ(info["headerBytes"], kHeaderBytes);
}

}  // namespace
