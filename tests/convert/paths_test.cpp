// The core's names of files and folders: stems as std::filesystem gives
// them (sticonv's disk side uses the library), and a dropped folder's
// paths listed in the order the disk's walk takes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "path_text.h"
#include "path_tree.h"
#include "tree_walk.h"

namespace {

TEST(PathText, StemsAndLastPartsAreTheLibrarysForEveryKindOfName) {
    for (const char* name : {"RADIO.STI", "flame.sti", "a.b.sti", "...sti", "..sti", ".sti", "a.", "noext", ".",
                             "..", "x..sti"})
        EXPECT_EQ(sticonv::name_stem(name), std::filesystem::path(name).stem().string()) << name;
    const struct {
        const char* path;
        const char* last;
    } kLast[] = {{"RADIO.STI", "RADIO.STI"}, {"a/b/RADIO.STI", "RADIO.STI"}, {"a/b/", "b"}, {"/", ""}, {"", ""}};
    for (const auto& c : kLast) EXPECT_EQ(sticonv::path_last_part(c.path), c.last) << c.path;
}

std::vector<std::string> inputs_of(const std::vector<sticonv::BatchInput>& files) {
    std::vector<std::string> seen;
    for (const sticonv::BatchInput& f : files) seen.push_back(f.path + " @" + f.place);
    return seen;
}

TEST(PathTree, ListsADroppedFolderAsTheWalkListsTheDisk) {
    sticonv::PathTree tree;
    std::string error;
    for (const char* path : {"b.sti", "Anims/Z.STI", "A.sti", "Anims/Deep/x.sti", "readme.txt", "Anims/B.sti",
                             "A.sti", "Other/notes.txt", ".sti"})
        ASSERT_TRUE(tree.add(path, &error)) << path << ": " << error;
    const sticonv::ListFolder list = [&tree](const std::string& path, const std::string& relative,
                                             std::vector<sticonv::FolderEntry>* entries, sticonv::Failure* failure) {
        return tree.list(path, relative, entries, failure);
    };
    std::vector<sticonv::BatchInput> files;
    sticonv::Failure failure;
    ASSERT_TRUE(sticonv::find_sti_files("GAME", list, &files, &failure)) << failure.message;
    // A folder's own files by byte order (upper case first), then its
    // folders'; a name given twice counts once, ".sti" alone is no STI name.
    EXPECT_EQ(inputs_of(files), (std::vector<std::string>{"GAME/A.sti @", "GAME/b.sti @", "GAME/Anims/B.sti @Anims",
                                                          "GAME/Anims/Z.STI @Anims",
                                                          "GAME/Anims/Deep/x.sti @Anims/Deep"}));
    EXPECT_EQ(sticonv::count_sti_files_below("GAME", list), 3u);
}

TEST(PathTree, RefusesPathsThatNameNoFile) {
    const struct {
        std::vector<const char*> paths;
        const char* error;
    } kCases[] = {
        {{""}, "\"\" is not a relative path of a file: its parts must be names, not empty, \".\" or \"..\"."},
        {{"/A.sti"},
         "\"/A.sti\" is not a relative path of a file: its parts must be names, not empty, \".\" or \"..\"."},
        {{"A//B.sti"},
         "\"A//B.sti\" is not a relative path of a file: its parts must be names, not empty, \".\" or \"..\"."},
        {{"A/"}, "\"A/\" is not a relative path of a file: its parts must be names, not empty, \".\" or \"..\"."},
        {{"../A.sti"},
         "\"../A.sti\" is not a relative path of a file: its parts must be names, not empty, \".\" or \"..\"."},
        {{"A/./B.sti"},
         "\"A/./B.sti\" is not a relative path of a file: its parts must be names, not empty, \".\" or \"..\"."},
        {{"A", "A/B.sti"}, "\"A\" is named both as a file and as a folder."},
        {{"A/B/c.sti", "A/B"}, "\"A/B\" is named both as a file and as a folder."},
    };
    for (const auto& c : kCases) {
        sticonv::PathTree tree;
        std::string error;
        bool ok = true;
        for (const char* path : c.paths) ok = ok && tree.add(path, &error);
        EXPECT_FALSE(ok) << c.paths.back();
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
