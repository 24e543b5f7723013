// The diagnostic log's line format: CR LF endings and the 1021-character cut.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "plugin/log.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test: CTest runs the cases of this file in parallel.
        dir = std::string(STI_TEST_WORK_DIR) + "/log_test_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
#ifdef _WIN32
        SetEnvironmentVariableA("TMP", dir.c_str());
        SetEnvironmentVariableA("TEMP", dir.c_str());
#else
        setenv("TMPDIR", dir.c_str(), 1);
#endif
    }

    std::string LogBytes() {
        std::ifstream file(dir + "/sti_plugin.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::string dir;
};

TEST_F(LogTest, LinesEndInCrLfAndAreCutAfter1021Characters) {
    struct Case {
        size_t length;
        size_t logged;
    };
    const Case cases[] = {{0, 0}, {5, 5}, {1021, 1021}, {1022, 1021}, {1023, 1021}, {2000, 1021}};
    std::string expected;
    for (const Case& c : cases) {
        std::string message(c.length, 'a' + (char)(c.length % 26));
        Log("%s", message.c_str());
        expected += message.substr(0, c.logged) + "\r\n";
    }
    EXPECT_EQ(LogBytes(), expected);
}

TEST_F(LogTest, FormatsLikePrintf) {
    Log("ERROR %d: %s", -30501, "Not an STI file.");
    Log("selector %d hostSig=%08x", -1, 0x3842494Du);
    EXPECT_EQ(LogBytes(), "ERROR -30501: Not an STI file.\r\nselector -1 hostSig=3842494d\r\n");
}

// A hard link planted under the log's name would let the log grow or
// truncate another file of the user's: a file with two links is left alone.
TEST_F(LogTest, HardLinkedFileIsNotWritten) {
    const std::string target = dir + "/victim.txt";
    std::ofstream(target) << "keep";
    const std::string log = dir + "/sti_plugin.log";
    std::filesystem::create_hard_link(target, log);
    Log("selector %d", 2);
    std::ifstream victim(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), std::istreambuf_iterator<char>()), "keep");
}

#ifndef _WIN32
// The temporary directory is shared: a link or a pipe planted under the
// log's name is left alone, and its target is never written.
TEST_F(LogTest, PlantedLinksAndPipesAreNotWritten) {
    const std::string target = dir + "/victim.txt";
    std::ofstream(target) << "keep";
    const std::string log = dir + "/sti_plugin.log";
    ASSERT_EQ(symlink(target.c_str(), log.c_str()), 0);
    Log("selector %d", 2);
    std::ifstream victim(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), std::istreambuf_iterator<char>()), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(log));
    // A pipe without a reader would block a plain open for writing.
    std::filesystem::remove(log);
    ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
    Log("selector %d", 2);
    EXPECT_TRUE(std::filesystem::is_fifo(log));
}
#endif

}  // namespace
