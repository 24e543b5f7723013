// A Host with the built module loaded and its diagnostic log in a folder of
// the test's own, for tests that drive the module as the editor does.
#ifndef STI_TESTS_HOST_MODULE_FIXTURE_H
#define STI_TESTS_HOST_MODULE_FIXTURE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host.h"
#include "open_sequence.h"
#include "png_files.h"

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host.Load(STI_MODULE_PATH, &error)) << error;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir = std::string(STI_TEST_WORK_DIR) + "/host/" + name;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(host.UseTempDir(dir));
    }

    void TearDown() override {
        // A State the test left behind is released the editor's way, and the
        // page an open set in the environment goes with the test.
        if (host.slot != 0) host.Call(selectorReadFinish);
        host.CloseFile();
        SetModuleEnvironment("STI_NO_UI", nullptr);
        SetModuleEnvironment("STI_PAGE", nullptr);
    }

    // Writes `bytes` to a file in the test's folder and returns its path.
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = dir + "/" + name;
        std::string error;
        EXPECT_TRUE(WriteFileBytes(path, bytes, &error)) << error;
        return path;
    }

    // A file's bytes (a failed read fails the test).
    std::vector<uint8_t> ReadBack(const std::string& path) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(ReadFileBytes(path, &bytes, &error)) << error;
        return bytes;
    }

    bool SlotHoldsState() const { return host.slot != 0 && memcmp((const void*)host.slot, "STPL", 4) == 0; }

    Host host;
    std::string dir;
};

#endif
