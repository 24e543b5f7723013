// The program as a user runs it: the command line, exit codes, one line on
// standard error per failure, and what info prints.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "sticonv_support.h"

namespace {

using sticonv_test::read_text;
using sticonv_test::run_sticonv;

TEST(Program, ExitCodesAndMessages) {
    const std::string folder = sticonv_test::test_folder();
    sti_test::StiBuilder b;
    b.addPage(2, 1, {3, 0});
    const std::string good = folder + "/good.sti", missing = folder + "/missing.sti", bad = folder + "/bad.sti";
    sticonv_test::write_bytes(good, b.build());
    sticonv_test::write_text(bad, "not an STI file at all, but long enough to have a header of 64 bytes........");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string errors;  // standard error, whole; "usage" for the help text
    } const cases[] = {
        {{}, 2, "usage"},
        {{"--help"}, 0, ""},
        {{"frobnicate"}, 2, "sticonv: unknown command \"frobnicate\" (try --help)\n"},
        {{"info"}, 2, "sticonv: wrong arguments for info (try --help)\n"},
        {{"info", good, "--force"}, 2, "sticonv: wrong arguments for info (try --help)\n"},
        {{"export", good}, 2, "sticonv: wrong arguments for export (try --help)\n"},
        {{"import", folder}, 2, "sticonv: wrong arguments for import (try --help)\n"},
        {{"import", "--json", folder, "a.sti"}, 2, "sticonv: wrong arguments for import (try --help)\n"},
        {{"gif", good, "a.gif", "--columns", "2"}, 2, "sticonv: wrong arguments for gif (try --help)\n"},
        {{"gif", good, "a.gif", "--delay"}, 2, "sticonv: --delay needs a value (try --help)\n"},
        {{"gif", good, "a.gif", "--delay", "655351"},
         2,
         "sticonv: --delay needs milliseconds from 0 to 655350, not \"655351\" (try --help)\n"},
        {{"gif", good, "a.gif", "--pages", "3-2"},
         2,
         "sticonv: --pages needs a range of page numbers A-B (0 to 65534, A not after B), not \"3-2\" (try --help)\n"},
        {{"sheet", good, "a.png", "--columns", "0"},
         2,
         "sticonv: --columns needs a number from 1 to 65535, not \"0\" (try --help)\n"},
        {{"export", good, good, folder, "--force", "--force"}, 2, "sticonv: --force given twice (try --help)\n"},
        {{"export", good, folder + "/near", "--nearest"}, 2, "sticonv: wrong arguments for export (try --help)\n"},
        {{"import", "--nearest", folder, "a.sti", "--nearest"}, 2, "sticonv: --nearest given twice (try --help)\n"},
        {{"export", good, folder + "/../" + sti_test::file_name(folder) + "/good.sti", folder + "/two"},
         2,
         "sticonv: " + good + " and " + folder + "/../" + sti_test::file_name(folder) +
             "/good.sti would both be exported as " + folder + "/two/good; convert them in separate commands\n"},
        {{"info", good, "--bogus"}, 2, "sticonv: unknown option --bogus (try --help)\n"},
        {{"info", missing}, 3, "sticonv: " + missing + ": cannot open: No such file or directory\n"},
        {{"info", bad}, 1, "sticonv: " + bad + ": Not an STI file (missing STCI signature).\n"},
        {{"export", good, folder + "/out"}, 0, ""},
        {{"export", good, folder + "/out"},
         1,
         "sticonv: " + folder + "/out: already exists (use --force to write into it)\n"},
        {{"export", "--force", good, folder + "/out"}, 0, ""},
        {{"import", folder + "/out", folder + "/back.sti"}, 0, ""},
        {{"info", folder + "/back.sti", "--json"}, 0, ""},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.arguments) line += " " + a;
        SCOPED_TRACE("sticonv" + line);
        const sticonv_test::ProgramResult r = run_sticonv(c.arguments, folder);
        EXPECT_EQ(r.exitCode, c.exitCode);
        if (c.errors == "usage") {
            EXPECT_EQ(r.errors.rfind("usage: sticonv COMMAND", 0), 0u) << r.errors;
        } else {
            EXPECT_EQ(sticonv_test::as_compared(r.errors), sticonv_test::as_compared(c.errors));
        }
    }
}

// Checks the same file in both forms of output. One page has offsets and one is empty, so the
// table has to list empty pages too and show each offset both raw and signed.
TEST(Program, InfoPrintsEveryPageWithSignedOffsets) {
    const std::string folder = sticonv_test::test_folder();
    sti_test::StiBuilder b;
    b.width = 640;
    b.height = 480;
    // The data is encoded here because addSub stores it as given. 0xFFE7 appears as 65511 under
    // preserved1 and as -25 under x; 12 is the same in both readings.
    b.addSub(2, 1, sti_test::etrle_encode(sti_test::Bytes{3, 0}, 2, 1), 0xFFE7, 12);
    b.addSub(0, 0, {});
    // The builder does not set flag 0x01 for this, so the flags stay 0x28 and info has to report
    // the 3 bytes from the size and not from the flag.
    b.appData = {1, 2, 3};
    sticonv_test::write_bytes(folder + "/in.sti", b.build());

    ASSERT_EQ(run_sticonv({"info", folder + "/in.sti"}, folder, folder + "/info.txt").exitCode, 0);
    // The text is compared whole, so column widths and the order of the lines are part of the
    // test.
    const char* const lines =
        "  kind:        indexed ETRLE\n"
        "  flags:       0x28\n"
        "  header size: 640 x 480\n"
        "  unpacked:    0\n"
        "  header:      12-15 00000000, 30-43 0000000000000000000000000000, 45-47 000000, "
        "52-63 000000000000000000000000\n"
        "  pages:       2\n"
        "  app data:    3 bytes\n"
        "   page  width height  preserved1 preserved2       x       y\n"
        "      0      2      1       65511         12     -25      12\n"
        "      1      0      0           0          0       0       0\n";
    // The first line is the path as it was given on the command line.
    EXPECT_EQ(read_text(folder + "/info.txt"), folder + "/in.sti\n" + lines);

    // The option stands before the file here and after it in the test above; both orders are
    // accepted.
    ASSERT_EQ(run_sticonv({"info", "--json", folder + "/in.sti"}, folder, folder + "/info.json").exitCode, 0);
    const nlohmann::json info = nlohmann::json::parse(read_text(folder + "/info.json"));
    EXPECT_EQ(info["kind"], "indexed ETRLE");
    EXPECT_EQ(info["flags"], 0x28);
    EXPECT_EQ(info["width"], 640);
    EXPECT_EQ(info["pageCount"], 2);
    EXPECT_EQ(info["appDataSize"], 3);
    EXPECT_EQ(info["unpackedSize"], 0);
    EXPECT_EQ(info["extraFlags"], 0);
    // Compares the whole object, so a key too many or too few in a page fails as well as a wrong
    // value.
    EXPECT_EQ(info["pages"][0], nlohmann::json({{"index", 0},
                                                {"width", 2},
                                                {"height", 1},
                                                {"preserved1", 65511},
                                                {"preserved2", 12},
                                                {"x", -25},
                                                {"y", 12}}));
}

}  // namespace
