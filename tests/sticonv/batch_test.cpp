// Whole folders at once, run as a user runs them: a folder per file on
// export, each file under its own name on import, a failed file reported
// with its name while the others are done, the count last, the worst
// failure's exit code.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "page_png.h"
#include "sticonv_support.h"

namespace {

using sticonv_test::Bytes;
using sticonv_test::read_bytes;
using sticonv_test::run_sticonv;
namespace fs = std::filesystem;

Bytes small_file(uint8_t index) {
    sti_test::StiBuilder b;
    b.addPage(2, 1, Bytes{index, 0});
    b.unpackedSize = 777;  // kept, so the files come back as they were
    Bytes file = b.build();
    return file;
}

TEST(Batch, ExportAndImportEveryFileAndNameTheOneThatFails) {
    const std::string folder = sticonv_test::test_folder();
    const std::string a = folder + "/A.sti", b = folder + "/sub/B.STI", bad = folder + "/bad.sti";
    fs::create_directory(folder + "/sub");
    sticonv_test::write_bytes(a, small_file(3));
    sticonv_test::write_bytes(b, small_file(4));
    sticonv_test::write_text(bad, "not an STI file at all, but long enough to have a header of 64 bytes........");

    const std::string out = folder + "/mod/pages";  // its parent is missing too
    sticonv_test::ProgramResult r = run_sticonv({"export", a, bad, b, out}, folder);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errors, "sticonv: " + bad + ": Not an STI file (missing STCI signature).\n"
                        "sticonv: 2 files exported, 1 failed\n");
    EXPECT_TRUE(fs::exists(out + "/A/sti.json"));
    EXPECT_TRUE(fs::exists(out + "/B/page-00000.png"));
    EXPECT_FALSE(fs::exists(out + "/bad"));

    // Import: names from the manifests; a folder without one is an I/O
    // failure (exit 3), worse than a refused one (exit 1).
    fs::create_directory(out + "/empty");
    fs::copy(out + "/A", out + "/broken");
    sticonv_test::write_text(out + "/broken/sti.json", "{");
    r = run_sticonv({"import", out + "/A", out + "/broken", out + "/empty", out + "/B/", folder + "/back"}, folder);
    EXPECT_EQ(r.exitCode, 3);
    const std::vector<std::string> lines = {
        "sticonv: " + out + "/broken/sti.json: not valid JSON: parse error at line 1, column 2: syntax error while "
                            "parsing object key - unexpected end of input; expected string literal",
        "sticonv: " + out + "/empty/sti.json: cannot open: No such file or directory",
        "sticonv: 2 files imported, 2 failed",
    };
    std::string expected;
    for (const std::string& line : lines) expected += line + "\n";
    EXPECT_EQ(sticonv_test::as_compared(r.errors), sticonv_test::as_compared(expected));
    EXPECT_EQ(read_bytes(folder + "/back/A.sti"), small_file(3));
    EXPECT_EQ(read_bytes(folder + "/back/B.STI"), small_file(4));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder + "/back")) names.push_back(entry.path().filename());
    EXPECT_EQ(names.size(), 2u);
}

// With one input, --each gives the batch layout; without, the single one.
// A folder whose manifest names no file gives FOLDER.sti.
TEST(Batch, OneInputWithEachTakesTheBatchLayout) {
    const std::string folder = sticonv_test::test_folder();
    sticonv_test::write_bytes(folder + "/one.sti", small_file(5));
    ASSERT_EQ(run_sticonv({"export", "--each", folder + "/one.sti", folder + "/x"}, folder).exitCode, 0);
    EXPECT_TRUE(fs::exists(folder + "/x/one/sti.json"));
    ASSERT_EQ(run_sticonv({"export", folder + "/one.sti", folder + "/y"}, folder).exitCode, 0);
    EXPECT_TRUE(fs::exists(folder + "/y/sti.json"));

    nlohmann::json manifest = nlohmann::json::parse(sticonv_test::read_text(folder + "/y/sti.json"));
    manifest.erase("file");
    sticonv_test::write_text(folder + "/y/sti.json", manifest.dump());
    const sticonv_test::ProgramResult r = run_sticonv({"import", folder + "/y", folder + "/z", "--each"}, folder);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.errors, "sticonv: 1 file imported, 0 failed\n");
    EXPECT_EQ(read_bytes(folder + "/z/y.sti"), small_file(5));
}

// Two inputs that would land in the same place: nothing is written.
TEST(Batch, SameOutputTwiceIsRefusedBeforeAnythingIsWritten) {
    const std::string folder = sticonv_test::test_folder();
    fs::create_directory(folder + "/other");
    sticonv_test::write_bytes(folder + "/f.sti", small_file(1));
    sticonv_test::write_bytes(folder + "/other/f.sti", small_file(2));
    sticonv_test::ProgramResult r =
        run_sticonv({"export", folder + "/f.sti", folder + "/other/f.sti", folder + "/out"}, folder);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(fs::exists(folder + "/out"));

    ASSERT_EQ(run_sticonv({"export", folder + "/f.sti", folder + "/one"}, folder).exitCode, 0);
    ASSERT_EQ(run_sticonv({"export", folder + "/other/f.sti", folder + "/two"}, folder).exitCode, 0);
    r = run_sticonv({"import", folder + "/one", folder + "/two", folder + "/back"}, folder);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.errors, "sticonv: " + folder + "/one and " + folder + "/two would both be imported as " + folder +
                            "/back/f.sti; convert them in separate commands\n");
    EXPECT_FALSE(fs::exists(folder + "/back"));
}

// The README's commands word for word, in a folder laid out as the game's:
// upper-case names (and one lower-case), a 16-bit screen, a file that is
// not an STI. Every file comes back under its own name, the retouched page
// changed and nothing else.
TEST(Batch, QuickStartCommandsRunAsWrittenOnUpperCaseNames) {
    const std::string folder = sticonv_test::test_folder();
    fs::create_directories(folder + "/Data/Interface");
    fs::create_directories(folder + "/dist/native");
    fs::create_symlink(STICONV_PATH, folder + "/dist/native/sticonv");
    sti_test::StiBuilder portraits;
    for (uint8_t k = 0; k < 5; ++k) portraits.addPage(3, 2, Bytes{k, 1, 2, 3, 4, 5});
    sti_test::StiBuilder screen = sti_test::StiBuilder::rgb(2, 1, {0xF800, 0x07E0});
    screen.unpackedSize = 4;  // 2 x width x height, as every real 16-bit file
    const std::map<std::string, Bytes> files = {
        {"SMALLPORTRAITS.STI", portraits.build()},
        {"LOADSCREEN.STI", screen.build()},
        {"mapscreen.sti", small_file(9)},
    };
    for (const auto& f : files) sticonv_test::write_bytes(folder + "/Data/Interface/" + f.first, f.second);
    sticonv_test::write_text(folder + "/Data/Interface/readme.txt", "not a picture");

    const std::vector<std::string> lines = sticonv_test::readme_block("linux-convert");
    ASSERT_EQ(lines.size(), 3u) << "the README's Linux commands changed";
    std::string edited;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const std::string editStep = "# edit ";
        if (line.rfind(editStep, 0) == 0) {
            edited = line.substr(editStep.size(), line.find(' ', editStep.size()) - editStep.size());
            sticonv_test::retouch(folder + "/" + edited);
            continue;
        }
        const std::string command = "cd '" + folder + "' && " + line + " 2>stderr.txt";
        EXPECT_EQ(system(command.c_str()), 0) << sticonv_test::read_text(folder + "/stderr.txt");
    }
    EXPECT_EQ(edited, "work/SMALLPORTRAITS/page-00003.png");

    std::vector<std::string> rebuilt;
    for (const auto& entry : fs::directory_iterator(folder + "/rebuilt")) rebuilt.push_back(entry.path().filename());
    std::sort(rebuilt.begin(), rebuilt.end());
    EXPECT_EQ(rebuilt, (std::vector<std::string>{"LOADSCREEN.STI", "SMALLPORTRAITS.STI", "mapscreen.sti"}));
    EXPECT_EQ(read_bytes(folder + "/rebuilt/LOADSCREEN.STI"), files.at("LOADSCREEN.STI"));
    EXPECT_EQ(read_bytes(folder + "/rebuilt/mapscreen.sti"), files.at("mapscreen.sti"));
    sti_test::StiBuilder expected;
    for (uint8_t k = 0; k < 5; ++k) expected.addPage(3, 2, Bytes{k == 3 ? (uint8_t)77 : k, 1, 2, 3, 4, 5});
    EXPECT_EQ(read_bytes(folder + "/rebuilt/SMALLPORTRAITS.STI"), expected.build());
}

// A folder stands for its files even when it holds one: the layout does
// not depend on how many there are. A folder without STI files, and a
// folder in the export's output without a manifest, are told apart.
TEST(Batch, AFolderOfOneFileKeepsTheBatchLayout) {
    const std::string folder = sticonv_test::test_folder();
    fs::create_directories(folder + "/game");
    fs::create_directories(folder + "/nothing");
    sticonv_test::write_bytes(folder + "/game/ONE.STI", small_file(6));
    sticonv_test::ProgramResult r = run_sticonv({"export", folder + "/game", folder + "/work"}, folder);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.errors, "sticonv: 1 file exported, 0 failed\n");
    EXPECT_TRUE(fs::exists(folder + "/work/ONE/sti.json"));

    fs::create_directories(folder + "/work/notes");  // no manifest: not an export, passed over
    r = run_sticonv({"import", folder + "/work", folder + "/rebuilt"}, folder);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.errors, "sticonv: 1 file imported, 0 failed\n");
    EXPECT_EQ(read_bytes(folder + "/rebuilt/ONE.STI"), small_file(6));

    r = run_sticonv({"export", folder + "/nothing", folder + "/out"}, folder);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errors,
              "sticonv: " + folder + "/nothing: a folder without STI files (no name ends in .sti, in any case)\n");
    EXPECT_FALSE(fs::exists(folder + "/out"));
}

// Names that differ only in case are one name on Windows: a batch whose
// outputs would collide so is refused before anything is written.
TEST(Batch, OutputsThatDifferOnlyInCaseAreRefused) {
    const std::string folder = sticonv_test::test_folder();
    fs::create_directories(folder + "/game");
    sticonv_test::write_bytes(folder + "/game/same.sti", small_file(1));
    sticonv_test::write_bytes(folder + "/game/SAME.STI", small_file(2));
    sticonv_test::ProgramResult r = run_sticonv({"export", folder + "/game", folder + "/work"}, folder);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.errors, "sticonv: " + folder + "/game/SAME.STI and " + folder + "/game/same.sti would be exported as " +
                            folder + "/work/SAME and " + folder +
                            "/work/same, names that differ only in case, so one would overwrite the other on "
                            "Windows; convert them in separate commands\n");
    EXPECT_FALSE(fs::exists(folder + "/work"));

    ASSERT_EQ(run_sticonv({"export", folder + "/game/same.sti", folder + "/a"}, folder).exitCode, 0);
    ASSERT_EQ(run_sticonv({"export", folder + "/game/SAME.STI", folder + "/b"}, folder).exitCode, 0);
    r = run_sticonv({"import", folder + "/a", folder + "/b", folder + "/rebuilt"}, folder);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.errors, "sticonv: " + folder + "/a and " + folder + "/b would be imported as " + folder +
                            "/rebuilt/same.sti and " + folder +
                            "/rebuilt/SAME.STI, names that differ only in case, so one would overwrite the other on "
                            "Windows; convert them in separate commands\n");
    EXPECT_FALSE(fs::exists(folder + "/rebuilt"));
}

}  // namespace
