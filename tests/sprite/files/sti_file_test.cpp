#include "sti_file.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "corpus_files.h"

namespace sti_sprite {
namespace {

using Bytes = std::vector<uint8_t>;

std::string work_path(const std::string& name) { return std::string(STI_TEST_WORK_DIR) + "/sprite_files_" + name; }

void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

Bytes read_bytes(const std::string& path) {
    Bytes bytes;
    sti_test::read_file(path, &bytes);
    return bytes;
}

TEST(StiFile, ReadsTheWholeFile) {
    const Bytes file = {'S', 'T', 'C', 'I', 0, 1, 2, 0xFF};
    const std::string path = work_path("read.sti");
    write_bytes(path, file);
    FileBytes bytes;
    std::string error;
    ASSERT_TRUE(read_sti_file(path.c_str(), &bytes, &error)) << error;
    EXPECT_EQ(Bytes(bytes.data.get(), bytes.data.get() + bytes.size), file);
}

TEST(StiFile, AFileThatCannotBeReadGivesTheSystemsMessage) {
    FileBytes bytes;
    std::string error;
    const std::string absent = work_path("absent.sti");
    EXPECT_FALSE(read_sti_file(absent.c_str(), &bytes, &error));
    EXPECT_EQ(error, "Could not open '" + absent + "': No such file or directory");
    const std::string folder = work_path("folder.sti");
    std::filesystem::create_directories(folder);
    EXPECT_FALSE(read_sti_file(folder.c_str(), &bytes, &error));
    EXPECT_EQ(error.rfind("Could not read '" + folder + "': ", 0), 0u) << error;
}

TEST(StiFile, AWriteReplacesTheFileOnlyWhenComplete) {
    const std::string path = work_path("write.sti");
    write_bytes(path, Bytes{1, 2, 3});
    const uint8_t data[] = {9, 8};
    std::string error;
    ASSERT_TRUE(write_whole_file(path.c_str(), data, sizeof data, &error)) << error;
    EXPECT_EQ(read_bytes(path), (Bytes{9, 8}));
    const std::string inMissingDir = work_path("no-such-dir/x.sti");
    EXPECT_FALSE(write_whole_file(inMissingDir.c_str(), data, sizeof data, &error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

// Files in `folder` other than `keep`: what a write left behind.
std::vector<std::string> others_in(const std::string& folder, const std::vector<std::string>& keep) {
    std::vector<std::string> others;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(keep.begin(), keep.end(), name) == keep.end()) others.push_back(name);
    }
    return others;
}

// A link or a pipe planted under the name the save once used beside the
// output is neither followed nor waited on, and the output is a file.
TEST(StiFile, AWriteNeverUsesWhatIsPlantedBesideTheOutput) {
    const std::string folder = work_path("planted");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string victim = folder + "/victim.txt";
    write_bytes(victim, Bytes{'k', 'e', 'e', 'p'});
    const std::string linked = folder + "/linked.sti", piped = folder + "/piped.sti";
    ASSERT_EQ(symlink(victim.c_str(), (linked + ".partial").c_str()), 0);
    ASSERT_EQ(mkfifo((piped + ".partial").c_str(), 0600), 0);
    const uint8_t data[] = {9, 8};
    std::string error;
    for (const std::string& path : {linked, piped}) {
        ASSERT_TRUE(write_whole_file(path.c_str(), data, sizeof data, &error)) << error;
        EXPECT_EQ(read_bytes(path), (Bytes{9, 8}));
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
    }
    EXPECT_EQ(read_bytes(victim), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(others_in(folder, {"victim.txt", "linked.sti", "linked.sti.partial", "piped.sti", "piped.sti.partial"})
                    .empty());
}

// A full disk (a 64 KiB tmpfs, where one can be mounted) keeps the earlier
// file and says the system's reason.
TEST(StiFile, AWriteToAFullDiskKeepsTheEarlierFile) {
    const std::string folder = work_path("full");
    std::filesystem::create_directories(folder);
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << strerror(errno);
    const std::string path = folder + "/sprite.sti";
    write_bytes(path, Bytes{1, 2, 3});
    const Bytes large(256 * 1024, 7);
    std::string error;
    EXPECT_FALSE(write_whole_file(path.c_str(), large.data(), large.size(), &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(read_bytes(path), (Bytes{1, 2, 3}));
    EXPECT_TRUE(others_in(folder, {"sprite.sti"}).empty());
    umount2(folder.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace sti_sprite
