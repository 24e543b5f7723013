// What the host program tells a user: what happened and what to do, in
// words; result codes only in --log output.
#include <string>
#include <vector>

#include "fresh_file.h"
#include "module_fixture.h"
#include "run_host_program.h"
#include "sti_builder.h"

using sti_test::Bytes;
using sti_test::StiBuilder;

namespace {

// The system's own words for a missing folder.
#ifdef _WIN32
const std::string kNoSuchFolder = SystemErrorText(ERROR_PATH_NOT_FOUND);
#else
// The C library's text for ENOENT, which the program is expected to append to its own message.
const std::string kNoSuchFolder = "No such file or directory";
#endif

class MessagesTest : public ModuleTest {
protected:
    // What one run of the program leaves: its exit code and both output streams, kept apart
    // because messages belong in one and --log lines in the other.
    struct Outcome {
        int exit;
        std::string out, errors;
    };

    // Runs the program on the module under test with both streams sent to files in the test's
    // folder, and reads them once it has ended. The --module option goes in front, so a case lists
    // only what a user would type.
    Outcome Stihost(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--module", STI_MODULE_PATH});
        Outcome outcome;
        outcome.exit = RunHostProgram(arguments, dir + "/out.txt", dir + "/errors.txt");
        outcome.out = Text(dir + "/out.txt");
        outcome.errors = Text(dir + "/errors.txt");
        return outcome;
    }

    std::string Text(const std::string& path) {
        std::vector<uint8_t> bytes;
        std::string error;
        // A file that cannot be read counts as no output; a case that expects a message then fails
        // on the comparison.
        if (!ReadFileBytes(path, &bytes, &error)) return std::string();
        std::string text(bytes.begin(), bytes.end());
        // Windows' text mode writes CR LF.
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
        return text;
    }
};

TEST_F(MessagesTest, SayWhatHappenedAndWhatToDo) {
    // Several pages, so that leaving out --page, or giving it twice, is a mistake the program has
    // to explain.
    StiBuilder three;
    three.addPage(2, 1, Bytes{1, 2});
    three.addPage(1, 1, Bytes{3});
    three.addPage(1, 1, Bytes{4});
    const std::string multi = WriteFile("multi.sti", three.build());
    StiBuilder broken;
    // The stream holds one complete row of the two: two transparent pixels (0x82), two literal
    // ones (0x02, 7, 8) and the row's end. The header is sound, so the failure comes only when the
    // rows are decoded.
    broken.addSub(4, 2, {0x82, 0x02, 0x07, 0x08, 0x00});
    const std::string brokenPath = WriteFile("broken.sti", broken.build());
    const std::string png = dir + "/page.png", missingFolder = dir + "/no/such/page.png";
    struct Case {
        std::vector<std::string> arguments;
        int exit;
        std::string errors;   // standard error, whole
        // When this is empty, the word "result" must not appear on standard output at all, which
        // keeps result codes away from a user who did not ask for the log.
        std::string logged;   // a line --log output must hold, or empty
    };
    // The exit codes tell the failures apart: 1 for a file the module cannot open, 2 for a command
    // line that has to be changed, 3 for a PNG that cannot be created. The first two rows differ
    // only in --log, which adds the result code to standard output and must leave the error text
    // as it is.
    std::vector<Case> cases = {
        {{"open", brokenPath, "-o", png, "--page", "0"},
         1,
         "stihost: cannot open " + brokenPath + ": STI ETRLE stream ended before the last row.\n",
         ""},
        {{"--log", "open", brokenPath, "-o", png, "--page", "0"},
         1,
         "stihost: cannot open " + brokenPath + ": STI ETRLE stream ended before the last row.\n",
         "result: -30904 from ReadStart\n"},
        {{"open", multi, "-o", png, "--page", "0", "--page", "1"},
         2,
         "usage: stihost open FILE -o OUT.png [--page N]\n",
         ""},
        {{"edit", multi, dir + "/out.sti", "--page", "0", "--page", "1"},
         2,
         "usage: stihost edit IN.sti OUT.sti [--page N] [--replace IMG.png]\n",
         ""},
        {{"open", multi, "-o", missingFolder, "--page", "0"},
         3,
         "stihost: cannot create PNG " + missingFolder + ": " + kNoSuchFolder + "\n",
         ""},
    };
#ifndef _WIN32
    // The native build can never show the dialog; it says so before the
    // module runs. (The Windows build under a desktop shows it.)
    SetModuleEnvironment("STI_NO_UI", nullptr);
    // Valid commands apart from the missing page choice. They exit with 2 like a usage error, but
    // the text names the file, its page count and the option to add instead of printing the usage
    // line.
    cases.push_back({{"open", multi, "-o", png},
                     2,
                     "stihost: " + multi +
                         " has 3 pages and no page dialog can be shown here; choose one with --page N\n",
                     ""});
    cases.push_back({{"edit", multi, dir + "/out.sti"},
                     2,
                     "stihost: " + multi +
                         " has 3 pages and no page dialog can be shown here; choose one with --page N\n",
                     ""});
#endif
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.arguments) line += " " + a;
        SCOPED_TRACE("stihost" + line);
        const Outcome outcome = Stihost(c.arguments);
        EXPECT_EQ(outcome.exit, c.exit);
        // The whole stream is compared, so an additional line or a stray result code fails the
        // case as well.
        EXPECT_EQ(outcome.errors, c.errors);
        if (c.logged.empty()) {
            EXPECT_EQ(outcome.out.find("result"), std::string::npos) << outcome.out;
        } else {
            EXPECT_NE(outcome.out.find(c.logged), std::string::npos) << outcome.out;
        }
    }
}

}  // namespace
