// Whole folders at once, run as a user runs them: a folder per file on
// export, each file under its own name on import, a failed file reported
// with its name while the others are done, the count last, the worst
// failure's exit code.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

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
    EXPECT_EQ(r.errors, expected);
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

}  // namespace
