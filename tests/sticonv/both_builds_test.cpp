// The Windows build against the native one, when this suite runs the
// Windows program (STICONV_PROGRAM; skipped otherwise): every file of the
// corpus folder exported and imported again by both, in the folder form,
// gives the same manifests, application data and STI bytes, and PNG pages
// of the same size, palette, decoded alpha of each entry and indices or
// samples; info and sheet say and show the same; every kind of PNG reads
// alike. Then names outside ASCII, and the program's own expansion of *
// and ?.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "page_png.h"
#include "sticonv_support.h"

namespace {

using sticonv_test::Bytes;
using sticonv_test::PngShape;
using sticonv_test::ProgramResult;
namespace fs = std::filesystem;

std::string native_program() { return std::string("'") + STICONV_PATH + "'"; }

// Every file under `dir`, by its path inside it, with its bytes.
std::map<std::string, Bytes> tree_content(const std::string& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), dir).string()] = sticonv_test::read_bytes(entry.path().string());
    }
    return files;
}

// What a PNG page holds for a reader: size, kind, each palette entry's
// colour and decoded alpha, and the indices or samples.
void expect_same_picture(const Bytes& expected, const Bytes& actual, const std::string& name) {
    SCOPED_TRACE(name);
    sticonv::PngImage a, b;
    std::string error;
    ASSERT_TRUE(sticonv::read_png(expected.data(), expected.size(), &a, &error)) << error;
    ASSERT_TRUE(sticonv::read_png(actual.data(), actual.size(), &b, &error)) << error;
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.indexed, b.indexed);
    EXPECT_EQ(a.palette, b.palette);
    ASSERT_LE(a.alpha.size(), 256u);
    ASSERT_LE(b.alpha.size(), 256u);
    a.alpha.resize(a.palette.size() / 3, 255);
    b.alpha.resize(b.palette.size() / 3, 255);
    EXPECT_EQ(a.alpha, b.alpha);
    EXPECT_TRUE(a.samples == b.samples);
}

// Both trees hold the same files; pictures compared as pictures, every
// other file byte for byte.
void expect_same_tree(const std::string& nativeDir, const std::string& windowsDir) {
    const std::map<std::string, Bytes> n = tree_content(nativeDir), w = tree_content(windowsDir);
    std::vector<std::string> nNames, wNames;
    for (const auto& f : n) nNames.push_back(f.first);
    for (const auto& f : w) wNames.push_back(f.first);
    ASSERT_EQ(nNames, wNames);
    for (const auto& f : n) {
        const Bytes& other = w.at(f.first);
        if (f.first.size() > 4 && f.first.substr(f.first.size() - 4) == ".png")
            expect_same_picture(f.second, other, f.first);
        else
            EXPECT_TRUE(f.second == other) << f.first;
    }
}

ProgramResult run_native(const std::vector<std::string>& arguments, const std::string& folder,
                         const std::string& out = "/dev/null") {
    return sticonv_test::run_program(native_program(), arguments, folder, out);
}

TEST(BothBuilds, GiveTheSameResultsOnEveryCorpusFile) {
    if (!sticonv_test::testing_windows_build()) GTEST_SKIP() << "runs when the suite runs the Windows build";
    const std::vector<std::string> files = sti_test::corpus_files(STI_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no corpus folder at " << STI_CORPUS_DIR;
    const std::string folder = sticonv_test::test_folder();
    const std::string corpus = STI_CORPUS_DIR;

    // The whole folder out and back, by each build.
    ProgramResult n = run_native({"export", corpus, folder + "/native"}, folder);
    ProgramResult w = sticonv_test::run_sticonv({"export", corpus, folder + "/windows"}, folder);
    EXPECT_EQ(n.exitCode, w.exitCode);
    EXPECT_EQ(n.errors, w.errors);
    expect_same_tree(folder + "/native", folder + "/windows");
    // Import reads the same inputs on both: the native build's export.
    n = run_native({"import", folder + "/native", folder + "/native-back"}, folder);
    w = sticonv_test::run_sticonv({"import", folder + "/native", folder + "/windows-back"}, folder);
    EXPECT_EQ(n.exitCode, 0) << n.errors;
    EXPECT_EQ(w.exitCode, 0) << w.errors;
    EXPECT_EQ(n.errors, w.errors);
    EXPECT_EQ(tree_content(folder + "/native-back"), tree_content(folder + "/windows-back"));
    // And the Windows build's own export, imported by itself, gives the same.
    w = sticonv_test::run_sticonv({"import", folder + "/windows", folder + "/windows-own"}, folder);
    EXPECT_EQ(w.exitCode, 0) << w.errors;
    EXPECT_EQ(tree_content(folder + "/native-back"), tree_content(folder + "/windows-own"));

    for (const std::string& file : files) {
        const std::string name = sti_test::file_name(file);
        SCOPED_TRACE(name);
        for (const char* json : {"", "--json"}) {
            std::vector<std::string> arguments = {"info", file};
            if (*json != '\0') arguments.push_back(json);
            n = run_native(arguments, folder, folder + "/native-info.txt");
            w = sticonv_test::run_sticonv(arguments, folder, folder + "/windows-info.txt");
            EXPECT_EQ(n.exitCode, w.exitCode);
            EXPECT_EQ(sticonv_test::read_text(folder + "/native-info.txt"),
                      sticonv_test::read_text(folder + "/windows-info.txt"));
        }
        n = run_native({"sheet", file, folder + "/native-sheet.png"}, folder);
        w = sticonv_test::run_sticonv({"sheet", file, folder + "/windows-sheet.png"}, folder);
        EXPECT_EQ(n.exitCode, w.exitCode);
        EXPECT_EQ(n.errors, w.errors);
        if (n.exitCode == 0)
            expect_same_picture(sticonv_test::read_bytes(folder + "/native-sheet.png"),
                                sticonv_test::read_bytes(folder + "/windows-sheet.png"), "sheet");
    }
}

PngShape shape(uint32_t width, uint32_t height, uint8_t type, uint8_t depth, Bytes rows, uint8_t interlace = 0) {
    PngShape s;
    s.width = width;
    s.height = height;
    s.colourType = type;
    s.bitDepth = depth;
    s.interlace = interlace;
    s.rows = std::move(rows);
    return s;
}

PngShape with_palette(PngShape s, Bytes palette, Bytes alpha = {}) {
    s.palette = std::move(palette);
    s.alpha = std::move(alpha);
    return s;
}

PngShape with_key(PngShape s, Bytes key) {
    s.key = std::move(key);
    return s;
}

// Every kind of PNG the native build reads, put in place of an exported
// page and imported by both builds, gives the same file, the same lines and
// the same exit code: the pixels' colours are looked up in the palette
// exactly (a colour it lacks is refused, naming the pixel and its colour),
// so equal results mean equal decoding. Damaged and 16-bit files are
// refused by both (the library's own reason may differ).
TEST(BothBuilds, ReadEveryKindOfPngAlike) {
    if (!sticonv_test::testing_windows_build()) GTEST_SKIP() << "runs when the suite runs the Windows build";
    const std::string folder = sticonv_test::test_folder();
    // Greys at entries 1 to 199; the other colours the cases use above.
    Bytes palette(768, 0);
    for (int i = 1; i < 200; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = (uint8_t)i;
    const Bytes colours = {1, 2, 3, 10, 110, 20, 30, 130, 60, 250, 5, 5, 7, 107, 140};
    for (size_t k = 0; k < colours.size(); ++k) palette[600 + k] = colours[k];
    sti_test::StiBuilder b;
    b.palette = palette;
    b.addPage(1, 1, Bytes{1});
    sticonv_test::write_bytes(folder + "/one.sti", b.build());
    ASSERT_EQ(run_native({"export", folder + "/one.sti", folder + "/page"}, folder).exitCode, 0);

    const Bytes greys16(palette.begin(), palette.begin() + 48);
    Bytes rgba;  // nine pixels: colours the palette has, alphas from 0 to 255
    const uint8_t alphas[] = {255, 0, 127, 128, 255, 1, 254, 255, 200};
    for (int i = 0; i < 9; ++i) {
        const uint8_t* c = &colours[3 * (i % 5)];
        rgba.insert(rgba.end(), {c[0], c[1], c[2], alphas[i]});
    }
    Bytes corrupt = sticonv_test::make_png(shape(2, 2, SPNG_COLOR_TYPE_TRUECOLOR, 8, Bytes(12, 5)));
    corrupt[corrupt.size() - 20] ^= 0xFF;
    const struct Case {
        const char* name;
        Bytes png;
    } cases[] = {
        {"indexed 8-bit, its own palette and tRNS",
         sticonv_test::make_png(with_palette(shape(3, 1, SPNG_COLOR_TYPE_INDEXED, 8, {0, 15, 7}), greys16, {0, 100}))},
        {"indexed 4-bit", sticonv_test::make_png(with_palette(
                              shape(3, 2, SPNG_COLOR_TYPE_INDEXED, 4, {0x1F, 0x20, 0x34, 0x50}), greys16))},
        {"indexed 2-bit, no tRNS",
         sticonv_test::make_png(with_palette(shape(5, 1, SPNG_COLOR_TYPE_INDEXED, 2, {0x1B, 0x80}),
                                             Bytes(greys16.begin(), greys16.begin() + 12)))},
        {"indexed 1-bit", sticonv_test::make_png(with_palette(shape(9, 1, SPNG_COLOR_TYPE_INDEXED, 1, {0xA5, 0x80}),
                                                              Bytes(greys16.begin() + 3, greys16.begin() + 9)))},
        {"indexed 4-bit interlaced",
         sticonv_test::make_png(with_palette(shape(3, 2, SPNG_COLOR_TYPE_INDEXED, 4, {0x1F, 0x20, 0x34, 0x50}, 1),
                                             greys16, {255, 0}))},
        {"the file's own palette", sticonv_test::read_bytes(folder + "/page/page-00000.png")},
        {"grey 8-bit", sticonv_test::make_png(shape(2, 1, SPNG_COLOR_TYPE_GRAYSCALE, 8, {0, 100}))},
        {"grey 4-bit", sticonv_test::make_png(shape(2, 1, SPNG_COLOR_TYPE_GRAYSCALE, 4, {0xA3}))},
        {"grey with a tRNS key",
         sticonv_test::make_png(with_key(shape(3, 1, SPNG_COLOR_TYPE_GRAYSCALE, 8, {9, 50, 9}), {9}))},
        {"grey and alpha", sticonv_test::make_png(shape(2, 1, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8, {9, 0, 90, 130}))},
        {"RGB", sticonv_test::make_png(shape(1, 1, SPNG_COLOR_TYPE_TRUECOLOR, 8, {1, 2, 3}))},
        {"RGB with a tRNS key", sticonv_test::make_png(with_key(
                                    shape(2, 1, SPNG_COLOR_TYPE_TRUECOLOR, 8, {1, 2, 3, 10, 110, 20}), {1, 2, 3}))},
        {"RGB of a colour the palette lacks", sticonv_test::make_png(shape(1, 1, SPNG_COLOR_TYPE_TRUECOLOR, 8, {1, 2, 4}))},
        {"RGBA interlaced, alphas around 128",
         sticonv_test::make_png(shape(3, 3, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, rgba, 1))},
        {"16-bit", sticonv_test::make_png(shape(1, 1, SPNG_COLOR_TYPE_GRAYSCALE, 16, {1, 2}))},
        {"damaged pixel data", corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sticonv_test::write_bytes(folder + "/page/page-00000.png", c.png);
        const ProgramResult n = run_native({"import", folder + "/page", folder + "/native.sti"}, folder);
        const ProgramResult w = sticonv_test::run_sticonv({"import", folder + "/page", folder + "/windows.sti"}, folder);
        EXPECT_EQ(n.exitCode, w.exitCode);
        const size_t reason = n.errors.find("damaged PNG: ");
        if (reason == std::string::npos) {
            EXPECT_EQ(n.errors, w.errors);
        } else {
            EXPECT_EQ(n.errors.substr(0, reason), w.errors.substr(0, reason)) << w.errors;
        }
        EXPECT_EQ(sticonv_test::read_bytes(folder + "/native.sti"), sticonv_test::read_bytes(folder + "/windows.sti"));
        fs::remove(folder + "/native.sti");
        fs::remove(folder + "/windows.sti");
    }
}

// A small sprite of three pages, for the name tests.
Bytes small_sprite() {
    sti_test::StiBuilder b;
    for (uint8_t k = 1; k <= 3; ++k) b.addPage(3, 2, Bytes{0, k, 2, 3, 4, k});
    return b.build();
}

// Folder and file names in Cyrillic and Chinese go through export and
// import whole, the manifest records the name in UTF-8, and a file comes
// back byte for byte under its own name.
TEST(Names, OutsideAsciiGoThroughBothDirections) {
    const std::string folder = sticonv_test::test_folder();
    const std::string data = folder + "/Данные 数据", work = folder + "/работа", back = folder + "/готово";
    fs::create_directories(fs::u8path(data));
    sticonv_test::write_bytes(data + "/РАДИО.STI", small_sprite());
    ProgramResult r = sticonv_test::run_sticonv({"export", data, work}, folder);
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_TRUE(fs::exists(work + "/РАДИО/page-00002.png"));
    EXPECT_NE(sticonv_test::read_text(work + "/РАДИО/sti.json").find("\"РАДИО.STI\""), std::string::npos);
    r = sticonv_test::run_sticonv({"import", work, back}, folder);
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(sticonv_test::read_bytes(back + "/РАДИО.STI"), small_sprite());
    r = sticonv_test::run_sticonv({"info", data + "/нет.sti"}, folder);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.errors.rfind("sticonv: " + data + "/нет.sti: cannot open: ", 0), 0u) << r.errors;
}

// The Windows shell leaves * and ? to the program: it expands them in the
// last part of an argument, in any case (Cyrillic included), and an
// argument that matches nothing stays as typed.
TEST(Names, WildcardsAreExpandedByTheWindowsProgram) {
    if (!sticonv_test::testing_windows_build()) GTEST_SKIP() << "the shell expands them on other systems";
    const std::string folder = sticonv_test::test_folder();
    const std::string data = folder + "/Data";
    fs::create_directories(data);
    for (const char* name : {"РАДИО.STI", "radar.sti", "BUTTON.STI", "notes.txt"})
        sticonv_test::write_bytes(data + "/" + name, small_sprite());
    ProgramResult r = sticonv_test::run_sticonv({"export", data + "\\р*.sti", data + "\\RA?AR.STI", folder + "\\out"},
                                                folder);
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(folder + "/out")) made.push_back(entry.path().filename().string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"radar", "РАДИО"}));
    r = sticonv_test::run_sticonv({"info", data + "/*.png"}, folder);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.errors.rfind("sticonv: " + data + "/*.png: cannot open: ", 0), 0u) << r.errors;
}

// The README's Windows commands as typed, backslashes and all, in a folder
// laid out as the game's (upper-case names): the retouched page comes back
// changed and nothing else.
TEST(Readme, WindowsCommandsRunAsTyped) {
    if (!sticonv_test::testing_windows_build()) GTEST_SKIP() << "runs when the suite runs the Windows build";
    const std::string folder = sticonv_test::test_folder();
    for (const char* dir : {"/Data/Interface", "/Data/Anims", "/Data/Fonts"}) fs::create_directories(folder + dir);
    sti_test::StiBuilder portraits;
    for (uint8_t k = 0; k < 5; ++k) portraits.addPage(3, 2, Bytes{k, 1, 2, 3, 4, 5});
    sti_test::StiBuilder screen = sti_test::StiBuilder::rgb(2, 1, {0xF800, 0x07E0});
    screen.unpackedSize = 4;
    sticonv_test::write_bytes(folder + "/Data/Interface/SMALLPORTRAITS.STI", portraits.build());
    sticonv_test::write_bytes(folder + "/Data/Interface/LOADSCREEN.STI", screen.build());
    sticonv_test::write_bytes(folder + "/Data/Anims/ANIM.STI", small_sprite());
    sticonv_test::write_bytes(folder + "/Data/Fonts/FONT.STI", small_sprite());

    const std::vector<std::string> lines = sticonv_test::readme_block("windows-convert");
    ASSERT_EQ(lines.size(), 6u) << "the README's Windows commands changed";
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        std::istringstream words(line);
        std::vector<std::string> arguments;
        for (std::string word; words >> word;) arguments.push_back(word);
        if (arguments[0] == "rem") {
            std::string page = arguments[2];
            if (page.back() == ',') page.pop_back();
            std::replace(page.begin(), page.end(), '\\', '/');
            sticonv_test::retouch(folder + "/" + page);
            continue;
        }
        ASSERT_EQ(arguments[0], "sticonv");
        std::string command = "cd '" + folder + "' && " + sticonv_test::program_command();
        for (size_t i = 1; i < arguments.size(); ++i) command += " '" + arguments[i] + "'";
        EXPECT_EQ(system((command + " 2>stderr.txt").c_str()), 0) << sticonv_test::read_text(folder + "/stderr.txt");
    }
    sticonv_test::StiContent before, after;
    std::string error;
    ASSERT_TRUE(sticonv_test::read_content(portraits.build(), &before, &error)) << error;
    ASSERT_TRUE(sticonv_test::read_content(sticonv_test::read_bytes(folder + "/rebuilt/SMALLPORTRAITS.STI"), &after,
                                           &error))
        << error;
    ASSERT_EQ(after.pages.size(), before.pages.size());
    for (size_t i = 0; i < before.pages.size(); ++i) EXPECT_EQ(after.pages[i] == before.pages[i], i != 3) << i;
    EXPECT_EQ(sticonv_test::read_bytes(folder + "/rebuilt/LOADSCREEN.STI"), screen.build());
    EXPECT_FALSE(sticonv_test::read_bytes(folder + "/anim.gif").empty());
    EXPECT_FALSE(sticonv_test::read_bytes(folder + "/font.png").empty());
}

}  // namespace
