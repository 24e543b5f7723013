// Whole game trees, run as a user runs them: export --recursive puts every
// file of a tree at the same place under its output, import --recursive
// builds the tree again, links to folders are passed over, outputs that
// would collide are refused before anything is written; without
// --recursive a folder's subfolders are told of, and an export run twice
// says so once.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "batch_inputs.h"
#include "corpus_files.h"
#include "sticonv_support.h"

namespace {

using sticonv_test::Bytes;
using sticonv_test::ProgramResult;
using sticonv_test::read_bytes;
using sticonv_test::run_sticonv;
namespace fs = std::filesystem;

using FileSet = std::map<std::string, Bytes>;  // path relative to a folder -> content

Bytes sprite(uint8_t index) {
    sti_test::StiBuilder b;
    b.addPage(2, 1, Bytes{index, 0});
    b.addPage(1, 2, Bytes{0, index});
    b.unpackedSize = 321;  // kept, so the files come back as they were
    return b.build();
}

Bytes screen() {
    sti_test::StiBuilder b = sti_test::StiBuilder::rgb(2, 1, {0xF800, 0x07E0});
    b.unpackedSize = 4;  // 2 x width x height, as every real 16-bit file
    return b.build();
}

void write_files(const std::string& dir, const FileSet& files) {
    for (const auto& file : files) {
        const fs::path path = fs::u8path(dir + "/" + file.first);
        fs::create_directories(path.parent_path());
        sticonv_test::write_bytes(path.string(), file.second);
    }
}

// Every regular file below `dir` (links not followed) whose name `wanted`
// accepts, by its path relative to `dir`.
std::set<std::string> files_below(const std::string& dir, const std::function<bool(const std::string&)>& wanted) {
    std::set<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file() && !it->is_symlink() && wanted(it->path().filename().u8string()))
            found.insert(fs::relative(it->path(), dir).u8string());
    }
    return found;
}

std::set<std::string> all_files_below(const std::string& dir) {
    return files_below(dir, [](const std::string&) { return true; });
}

// A game's tree: files at the top and at every depth, names in upper case
// and outside ASCII, a 16-bit screen, and what export passes over: another
// file, links to folders (one back up the tree, which a walk that followed
// it would never leave) and a folder without STI files.
const FileSet& game_tree() {
    static const FileSet files = {
        {"TOP.STI", sprite(1)},
        {"Interface/RADIO.STI", sprite(2)},
        {"Interface/readme.txt", Bytes{'x'}},
        {"Interface/РАДИО.sti", sprite(3)},
        {"Anims/X/Y.STI", sprite(4)},
        {"Loadscreens/LOADSCREEN.STI", screen()},
        {"Tilesets/0/BUILD.STI", sprite(5)},
        {"Music/notes.txt", Bytes{'y'}},
    };
    return files;
}

void make_game_tree(const std::string& data) {
    write_files(data, game_tree());
    fs::create_directory_symlink("../Interface", data + "/Anims/LINKED");
    fs::create_directory_symlink("../..", data + "/Anims/X/UP");
}

// The exported folder of each STI file of the game's tree.
std::set<std::string> game_tree_exports() {
    std::set<std::string> exports;
    for (const auto& file : game_tree()) {
        const fs::path path = fs::u8path(file.first);
        if (sticonv::is_sti_name(file.first))
            exports.insert((path.parent_path() / path.stem() / "sti.json").u8string());
    }
    return exports;
}

TEST(Tree, ExportAndImportRebuildTheWholeTree) {
    const std::string folder = sticonv_test::test_folder();
    const std::string data = folder + "/Data", work = folder + "/work", rebuilt = folder + "/rebuilt";
    make_game_tree(data);
    ProgramResult r = run_sticonv({"export", "--recursive", data, work}, folder);
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.errors, "sticonv: 6 files exported, 0 failed\n");
    EXPECT_EQ(files_below(work, [](const std::string& name) { return name == "sti.json"; }), game_tree_exports());

    // An export folder inside another is not looked into.
    fs::create_directories(work + "/Interface/RADIO/old");
    fs::copy(work + "/TOP", work + "/Interface/RADIO/old");
    r = run_sticonv({"import", work, rebuilt, "--recursive"}, folder);
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.errors, "sticonv: 6 files imported, 0 failed\n");
    FileSet stiFiles;
    for (const auto& file : game_tree())
        if (sticonv::is_sti_name(file.first)) stiFiles.insert(file);
    std::set<std::string> expected;
    for (const auto& file : stiFiles) expected.insert(file.first);
    EXPECT_EQ(all_files_below(rebuilt), expected);
    for (const auto& file : stiFiles) EXPECT_EQ(read_bytes(rebuilt + "/" + file.first), file.second) << file.first;

    // Run again, every output folder is there: one line for all.
    r = run_sticonv({"export", "--recursive", data, work}, folder);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errors, "sticonv: " + work + ": all 6 output folders exist already (use --force to write into them)\n");
    // --force writes into them, a retouched page included.
    const std::string page = work + "/Anims/X/Y/page-00000.png";
    const Bytes exported = read_bytes(page);
    sticonv_test::retouch(page);
    r = run_sticonv({"export", "--recursive", "--force", data, work}, folder);
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.errors, "sticonv: 6 files exported, 0 failed\n");
    EXPECT_EQ(read_bytes(page), exported);
}

// The batch's safety holds at every depth: a name whose stem is ".." and
// an output that a planted link leads out of the output tree fail by name
// (export and import), and the other files still go.
TEST(Tree, NamesAndLinksThatLeaveTheOutputTreeFail) {
    const std::string folder = sticonv_test::test_folder();
    const std::string data = folder + "/Data", work = folder + "/work", rebuilt = folder + "/rebuilt";
    write_files(data,
                {{"Interface/RADIO.STI", sprite(1)}, {"Anims/X/...sti", sprite(2)}, {"Anims/X/Y.STI", sprite(3)}});
    fs::create_directories(folder + "/elsewhere");
    // Wine shows Windows programs a POSIX link as the folder it leads to,
    // so the Windows build meets the names alone.
    const bool linked = !sticonv_test::testing_windows_build();
    if (linked) {
        fs::create_directories(work);
        fs::create_directories(rebuilt);
        fs::create_directory_symlink(folder + "/elsewhere", work + "/Interface");
        fs::create_directory_symlink(folder + "/elsewhere", rebuilt + "/Anims");
    }
    ProgramResult r = run_sticonv({"export", "--recursive", "--force", data, work}, folder);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errors, "sticonv: " + data + "/Anims/X/...sti: its name without the extension, \"..\", cannot name a " +
                            "folder inside " + work + "; rename the file\n" +
                            (linked ? "sticonv: " + work + "/Interface/RADIO: leads to " + folder +
                                          "/elsewhere/RADIO, outside " + work +
                                          "; remove the link or rename\nsticonv: 1 file exported, 2 failed\n"
                                    : "sticonv: 2 files exported, 1 failed\n"));
    EXPECT_TRUE(fs::exists(work + "/Anims/X/Y/sti.json"));
    EXPECT_TRUE(fs::is_empty(folder + "/elsewhere"));
    if (!linked) return;

    ASSERT_EQ(run_sticonv({"export", data + "/Interface/RADIO.STI", work + "/Menus/RADIO"}, folder).exitCode, 0);
    r = run_sticonv({"import", "--recursive", work, rebuilt}, folder);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errors, "sticonv: " + rebuilt + "/Anims/X: leads to " + folder + "/elsewhere/X, outside " + rebuilt +
                            "; remove the link or rename\nsticonv: 1 file imported, 1 failed\n");
    EXPECT_EQ(read_bytes(rebuilt + "/Menus/RADIO.STI"), sprite(1));
    EXPECT_TRUE(fs::is_empty(folder + "/elsewhere"));
}

// What each refusal is given and says; nothing is written.
struct Refusal {
    const char* name;
    FileSet data;  // the game's folder
    // Files of `data` exported one by one, each into its folder under work/.
    std::vector<std::pair<const char*, const char*>> exported;
    std::vector<std::string> arguments;  // DATA, WORK and OUT stand for the folders
    int exitCode;
    std::string message;  // the same stand-ins
};

std::string with_folders(std::string text, const std::string& folder) {
    const std::pair<const char*, const char*> standIns[] = {{"DATA", "/data"}, {"WORK", "/work"}, {"OUT", "/out"}};
    for (const auto& standIn : standIns) {
        const std::string path = folder + standIn.second;
        for (size_t at = text.find(standIn.first); at != std::string::npos; at = text.find(standIn.first, at)) {
            text.replace(at, strlen(standIn.first), path);
            at += path.size();
        }
    }
    return text;
}

TEST(Tree, CollidingOutputsAreRefusedBeforeAnythingIsWritten) {
    const Refusal refusals[] = {
        {"names that differ only in case", {{"A/X.STI", sprite(1)}, {"a/x.sti", sprite(2)}}, {},
         {"export", "--recursive", "DATA", "OUT"}, 2,
         "DATA/A/X.STI and DATA/a/x.sti would be exported as OUT/A/X and OUT/a/x, names that differ only in case, so "
         "one would overwrite the other on Windows; convert them in separate commands"},
        {"a file beside a folder of its name",
         {{"Interface/radio.sti", sprite(1)}, {"Interface/RADIO/FOO.STI", sprite(2)}},
         {},
         {"export", "--recursive", "DATA", "OUT"}, 2,
         "DATA/Interface/radio.sti and DATA/Interface/RADIO/FOO.STI would be exported as OUT/Interface/radio and "
         "OUT/Interface/RADIO/FOO, the second inside the first, where import would not look for it; convert them in "
         "separate commands"},
        {"a file argument", {{"TOP.STI", sprite(1)}}, {}, {"export", "--recursive", "DATA/TOP.STI", "OUT"}, 2,
         "DATA/TOP.STI: not a folder; --recursive takes folders"},
        {"a tree without STI files", {{"Music/notes.txt", Bytes{'x'}}}, {}, {"export", "--recursive", "DATA", "OUT"}, 1,
         "DATA: no STI file in this folder or its subfolders (no name ends in .sti, in any case)"},
        {"imported names that differ only in case",
         {{"Interface/RADIO.STI", sprite(1)}, {"INTERFACE/radio.sti", sprite(2)}},
         {{"Interface/RADIO.STI", "Interface/RADIO"}, {"INTERFACE/radio.sti", "INTERFACE/radio"}},
         {"import", "--recursive", "WORK", "OUT"}, 2,
         "WORK/INTERFACE/radio and WORK/Interface/RADIO would be imported as OUT/INTERFACE/radio.sti and "
         "OUT/Interface/RADIO.STI, names that differ only in case, so one would overwrite the other on Windows; "
         "convert them in separate commands"},
        {"an imported file where a folder goes", {{"X.STI", sprite(1)}, {"B.STI", sprite(2)}},
         {{"X.STI", "X"}, {"B.STI", "X.STI/B"}}, {"import", "--recursive", "WORK", "OUT"}, 2,
         "WORK/X and WORK/X.STI/B would be imported as OUT/X.STI and OUT/X.STI/B.STI, the second inside the first, "
         "which is a file; convert them in separate commands"},
        {"an export folder argument", {{"TOP.STI", sprite(1)}}, {{"TOP.STI", "TOP"}},
         {"import", "--recursive", "WORK/TOP/sti.json", "OUT"}, 2,
         "WORK/TOP/sti.json: not a folder; --recursive takes folders"},
        {"a tree without exports", {{"TOP.STI", sprite(1)}}, {}, {"import", "--recursive", "DATA", "OUT"}, 1,
         "DATA: no sti.json in this folder or its subfolders"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.name);
        const std::string folder = sticonv_test::test_folder();
        write_files(folder + "/data", c.data);
        // By the native program: on Windows, folders that differ only in
        // case could not be made.
        const std::string native = std::string("'") + STICONV_PATH + "'";
        for (const auto& file : c.exported) {
            const std::vector<std::string> arguments = {"export", folder + "/data/" + file.first,
                                                        folder + "/work/" + file.second};
            ASSERT_EQ(sticonv_test::run_program(native, arguments, folder).exitCode, 0);
        }
        std::vector<std::string> arguments;
        for (const std::string& a : c.arguments) arguments.push_back(with_folders(a, folder));
        const ProgramResult r = run_sticonv(arguments, folder);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.errors, "sticonv: " + with_folders(c.message, folder) + "\n");
        EXPECT_FALSE(fs::exists(folder + "/out"));
    }
}

// Without --recursive a folder stands for its own files, and what its
// subfolders hold (links to folders not counted) is told of.
TEST(Tree, WithoutRecursiveTheSubfoldersAreToldOf) {
    struct Case {
        FileSet data;
        int exitCode;
        std::string errors;  // DATA stands for the folder
        std::set<std::string> exported;
    };
    const Case cases[] = {
        {{{"Interface/RADIO.STI", sprite(1)}, {"Anims/X/Y.STI", sprite(2)}}, 1,
         "sticonv: DATA: no STI file in this folder, but 2 in its subfolders (use --recursive)\n", {}},
        {{{"TOP.STI", sprite(1)}, {"Interface/RADIO.STI", sprite(2)}, {"Anims/X/Y.STI", sprite(3)}}, 0,
         "sticonv: DATA: 2 STI files in subfolders are left out (use --recursive)\n"
         "sticonv: 1 file exported, 0 failed\n",
         {"TOP/sti.json"}},
        {{{"TOP.STI", sprite(1)}, {"Interface/RADIO.STI", sprite(2)}}, 0,
         "sticonv: DATA: 1 STI file in subfolders is left out (use --recursive)\n"
         "sticonv: 1 file exported, 0 failed\n",
         {"TOP/sti.json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errors);
        const std::string folder = sticonv_test::test_folder();
        const std::string data = folder + "/data";
        write_files(data, c.data);
        fs::create_directories(folder + "/elsewhere");
        sticonv_test::write_bytes(folder + "/elsewhere/FAR.STI", sprite(9));
        fs::create_directory_symlink(folder + "/elsewhere", data + "/LINKED");
        const ProgramResult r = run_sticonv({"export", data, folder + "/work"}, folder);
        EXPECT_EQ(r.exitCode, c.exitCode);
        std::string errors = c.errors;
        errors.replace(errors.find("DATA"), 4, data);
        EXPECT_EQ(r.errors, errors);
        EXPECT_EQ(files_below(folder + "/work", [](const std::string& name) { return name == "sti.json"; }),
                  c.exported);
    }
}

// An export run a second time into the same folder says so once when
// every output folder is there, and per file, as ever, when some are.
TEST(Tree, ASecondExportSaysOnceThatEveryFolderExists) {
    const std::string folder = sticonv_test::test_folder();
    const std::string data = folder + "/Interface", work = folder + "/work";
    write_files(data, {{"A.STI", sprite(1)}, {"B.STI", sprite(2)}, {"C.STI", sprite(3)}});
    ASSERT_EQ(run_sticonv({"export", data, work}, folder).exitCode, 0);
    ProgramResult r = run_sticonv({"export", data, work}, folder);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errors, "sticonv: " + work + ": all 3 output folders exist already (use --force to write into them)\n");

    fs::remove_all(work + "/B");
    r = run_sticonv({"export", data, work}, folder);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errors, "sticonv: " + work + "/A: already exists (use --force to write into it)\n" + "sticonv: " +
                            work + "/C: already exists (use --force to write into it)\n" +
                            "sticonv: 1 file exported, 2 failed\n");
    EXPECT_TRUE(fs::exists(work + "/B/sti.json"));
}

// Real files laid out as the game's tree under upper-case names: the
// recursive export and import give each file the very folder and file the
// flat export and import of the same files give it.
TEST(Tree, CorpusTreeComesBackAsTheFlatFormGivesIt) {
    const std::vector<std::string> files = sti_test::corpus_files(STI_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no STI files in " << STI_CORPUS_DIR;
    const std::string folder = sticonv_test::test_folder();
    const char* const places[] = {"Interface", "Anims/X", "Tilesets/0", ""};
    std::map<std::string, std::string> placed;  // upper-case name -> its path in the tree
    for (size_t i = 0; i < files.size(); ++i) {
        // "j113_RADIO.STI" -> "RADIO.STI", as the game ships it.
        std::string name = sti_test::file_name(files[i]);
        name = name.substr(name.find('_') + 1);
        for (char& c : name) c = (char)toupper((unsigned char)c);
        const std::string place = places[i % (sizeof places / sizeof places[0])];
        placed[name] = place.empty() ? name : place + "/" + name;
        write_files(folder + "/Data", {{placed[name], read_bytes(files[i])}});
        write_files(folder + "/Flat", {{name, read_bytes(files[i])}});
    }
    ProgramResult r = run_sticonv({"export", "--recursive", folder + "/Data", folder + "/work"}, folder);
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    r = run_sticonv({"import", "--recursive", folder + "/work", folder + "/rebuilt"}, folder);
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    ASSERT_EQ(run_sticonv({"export", folder + "/Flat", folder + "/flatwork"}, folder).exitCode, 0);
    ASSERT_EQ(run_sticonv({"import", folder + "/flatwork", folder + "/flatrebuilt"}, folder).exitCode, 0);
    for (const auto& file : placed) {
        SCOPED_TRACE(file.second);
        const std::string stem = fs::path(file.first).stem().string();
        const std::string exported = folder + "/work/" + fs::path(file.second).parent_path().string() + "/" + stem;
        const std::set<std::string> pages = all_files_below(exported);
        EXPECT_EQ(pages, all_files_below(folder + "/flatwork/" + stem));
        for (const std::string& page : pages)
            EXPECT_EQ(read_bytes(exported + "/" + page), read_bytes(folder + "/flatwork/" + stem + "/" + page)) << page;
        const Bytes back = read_bytes(folder + "/rebuilt/" + file.second);
        EXPECT_FALSE(back.empty());
        EXPECT_EQ(back, read_bytes(folder + "/flatrebuilt/" + file.first));
    }
}

}  // namespace
