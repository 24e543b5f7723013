// How the host program's writers treat the disk: every output is written
// under a new name of its own beside it and moved into place, so nothing
// planted beside the output (a link, a pipe, a folder) is followed, waited
// on or overwritten, and a failed write keeps the earlier file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "tools/temporary_name.h"
#include "run_host_program.h"
#include "sti_builder.h"

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using sti_test::Bytes;
using sti_test::StiBuilder;

namespace {

class OutputFilesTest : public ModuleTest {
protected:
    int Stihost(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--module", STI_MODULE_PATH});
        return RunHostProgram(arguments, dir + "/out.txt", dir + "/errors.txt");
    }

    std::string Text(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Names in `folder` that start with `output`'s name and ".partial-":
    // what a writer would have left behind.
    std::vector<std::string> LeftBeside(const std::string& output) {
        const std::string prefix = std::filesystem::path(output).filename().string() + ".partial-";
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(output).parent_path()))
            if (entry.path().filename().string().rfind(prefix, 0) == 0) left.push_back(entry.path().string());
        return left;
    }

    // The three writers: a PNG made into an STI, a page edited into an STI,
    // a page opened into a PNG.
    struct Writer {
        const char* name;
        std::vector<std::string> arguments;
        std::string output;
    };
    std::vector<Writer> Writers(const std::string& folder) {
        PngImage png;
        png.width = 2;
        png.height = 1;
        png.channels = 3;
        png.samples = {10, 20, 30, 40, 50, 60};
        std::string error;
        EXPECT_TRUE(SavePng(dir + "/in.png", png, &error)) << error;
        const std::string sti = WriteFile("in.sti", StiBuilder::uncompressed(2, 1, Bytes{1, 2}).build());
        return {
            {"save", {"save", dir + "/in.png", folder + "/saved.sti"}, folder + "/saved.sti"},
            {"edit", {"edit", sti, folder + "/edited.sti", "--page", "0"}, folder + "/edited.sti"},
            {"open", {"open", sti, "-o", folder + "/page.png", "--page", "0"}, folder + "/page.png"},
        };
    }
};

// What was planted, and where: beside the output under the name a writer
// used to take, or the output itself.
enum class Plant { folderBeside, linkBeside, pipeBeside, linkAsOutput };

TEST_F(OutputFilesTest, NothingPlantedBesideTheOutputIsFollowedOrUsed) {
    std::vector<std::pair<const char*, Plant>> plants = {{"a folder at OUT.partial", Plant::folderBeside}};
#ifndef _WIN32
    plants.push_back({"a link at OUT.partial", Plant::linkBeside});
    plants.push_back({"a pipe at OUT.partial", Plant::pipeBeside});
    plants.push_back({"a link as OUT", Plant::linkAsOutput});
#endif
    int round = 0;
    for (const auto& plant : plants) {
        const std::string folder = dir + "/round" + std::to_string(round++);
        std::filesystem::create_directories(folder);
        const std::string victim = folder + "/victim.txt";
        std::ofstream(victim) << "keep";
        for (const Writer& writer : Writers(folder)) {
            SCOPED_TRACE(std::string(writer.name) + " with " + plant.first);
            const std::string beside = writer.output + ".partial";
#ifndef _WIN32
            int planted = 0;
            if (plant.second == Plant::linkBeside) planted = symlink(victim.c_str(), beside.c_str());
            if (plant.second == Plant::pipeBeside) planted = mkfifo(beside.c_str(), 0600);
            if (plant.second == Plant::linkAsOutput) planted = symlink(victim.c_str(), writer.output.c_str());
            ASSERT_EQ(planted, 0);
#endif
            if (plant.second == Plant::folderBeside) std::filesystem::create_directory(beside);
            EXPECT_EQ(Stihost(writer.arguments), 0) << Text(dir + "/errors.txt");
            EXPECT_EQ(Text(victim), "keep");
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(writer.output)));
            EXPECT_TRUE(LeftBeside(writer.output).empty());
        }
    }
}

// A temporary name adds 15 bytes to its target's; the last part of a
// longer target is cut to fit 255 bytes, never inside a character.
TEST(TemporaryName, CutsOnlyWhatWouldNotFitAFileName) {
    const std::string folder = "/some/folder/";
    const std::string fits(240, 'a'), longest(255, 'b'), accented = std::string(239, 'c') + "\xC3\xA9" + "d.sti";
    struct Case {
        std::string target, base;
    };
    const Case cases[] = {
        {folder + "RADIO.STI", folder + "RADIO.STI"},
        {folder + fits, folder + fits},
        {folder + longest, folder + std::string(240, 'b')},
        {folder + accented, folder + std::string(239, 'c')},
        {longest, std::string(240, 'b')},
    };
    for (const Case& c : cases) EXPECT_EQ(TemporaryBase(c.target, 15), c.base) << c.target;
}

#ifndef _WIN32
// A legal name of 255 bytes: every writer makes its temporary file beside
// it under a shorter name and moves it into place.
TEST_F(OutputFilesTest, NamesOfUpTo255BytesAreWritten) {
    for (Writer& writer : Writers(dir)) {
        SCOPED_TRACE(writer.name);
        const std::string extension = std::filesystem::path(writer.output).extension().string();
        const std::string output = dir + "/" + std::string(255 - extension.size(), 'L') + extension;
        for (std::string& argument : writer.arguments)
            if (argument == writer.output) argument = output;
        EXPECT_EQ(Stihost(writer.arguments), 0) << Text(dir + "/errors.txt");
        EXPECT_TRUE(std::filesystem::is_regular_file(output));
        std::filesystem::remove(output);
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
    }
}

// A full disk: a 64 KiB tmpfs, where this process may mount one.
class FullDiskTest : public OutputFilesTest {
protected:
    void SetUp() override {
        OutputFilesTest::SetUp();
        full = dir + "/full";
        std::filesystem::create_directories(full);
        if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here: " << strerror(errno);
        mounted = true;
    }
    void TearDown() override {
        if (mounted) umount2(full.c_str(), MNT_DETACH);
        OutputFilesTest::TearDown();
    }
    std::string full;
    bool mounted = false;
};

// A 256 x 256 16-bit picture of random colours: its PNG (about 190 KiB)
// cannot fit the disk; a small file written before can.
TEST_F(FullDiskTest, AFailedWriteKeepsTheEarlierFileAndSaysWhy) {
    std::mt19937 random(7);
    std::vector<uint16_t> pixels(256 * 256);
    for (uint16_t& p : pixels) p = (uint16_t)random();
    const std::string noisy = WriteFile("noisy.sti", StiBuilder::rgb(256, 256, pixels).build());
    const std::string earlier = full + "/page.png";
    std::ofstream(earlier) << "earlier picture";
    EXPECT_EQ(Stihost({"open", noisy, "-o", earlier}), 3);
    const std::string errors = Text(dir + "/errors.txt");
    EXPECT_NE(errors.find("No space left on device"), std::string::npos) << errors;
    EXPECT_EQ(Text(earlier), "earlier picture");
    EXPECT_TRUE(LeftBeside(earlier).empty());

    // The save and the edit: the module meets the full disk and says the
    // system's reason; the host answers 3, and the earlier file stays.
    ASSERT_EQ(Stihost({"open", noisy, "-o", dir + "/noisy.png"}), 0) << Text(dir + "/errors.txt");
    const std::string earlierSti = full + "/screen.sti";
    const std::vector<std::vector<std::string>> saves = {{"save", dir + "/noisy.png", earlierSti},
                                                         {"edit", noisy, earlierSti}};
    for (const std::vector<std::string>& save : saves) {
        SCOPED_TRACE(save[0]);
        std::ofstream(earlierSti) << "earlier file";
        EXPECT_EQ(Stihost(save), 3);
        const std::string said = Text(dir + "/errors.txt");
        EXPECT_NE(said.find("cannot write the STI file: No space left on device"), std::string::npos) << said;
        EXPECT_EQ(Text(earlierSti), "earlier file");
        EXPECT_TRUE(LeftBeside(earlierSti).empty());
    }
}
#endif

}  // namespace
