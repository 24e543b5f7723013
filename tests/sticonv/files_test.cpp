// The converter's files on disk, through the program as a user runs it: a
// failed export over an earlier one keeps it, no writer follows or waits on
// what is planted at a temporary name, a manifest's inputs are regular
// files in its folder, batch names stay inside the output folder, and a
// shared stream, a huge canvas or an import past the file's 4 GiB costs no
// more than one page.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "manifest.h"
#include "sticonv_support.h"

namespace {

using sticonv_test::Bytes;
using sticonv_test::ProgramResult;
using sticonv_test::read_bytes;
using sticonv_test::read_text;
using sticonv_test::write_bytes;
using sticonv_test::write_text;
namespace fs = std::filesystem;

// Runs sticonv with a time limit, so a command that waits on a FIFO fails
// instead of hanging the suite; `limits` go before it in the shell.
ProgramResult run(const std::vector<std::string>& arguments, const std::string& folder,
                  const std::string& limits = "") {
    std::string command = limits + "timeout 60 " + sticonv_test::program_command();
    for (const std::string& a : arguments) command += " '" + a + "'";
    const std::string errors = folder + "/stderr.txt";
    const int status = system(("(" + command + ") >/dev/null 2>'" + errors + "'").c_str());
    ProgramResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.errors = read_text(errors);
    return result;
}

Bytes random_indices(uint32_t seed, size_t n) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (uint8_t& v : b) v = (uint8_t)(1 + rng() % 255);
    return b;
}

// A file of `pages` pages of `side` x `side` random indices, which
// compress poorly: each PNG is about side x side bytes.
Bytes random_file(uint32_t pages, uint16_t side, uint32_t seed) {
    sti_test::StiBuilder b;
    for (uint32_t i = 0; i < pages; ++i) b.addPage(side, side, random_indices(seed + i, (size_t)side * side));
    b.appData = {'a', 'p', 'p'};
    return b.build();
}

// Every file in `dir` (not in its subfolders) with its content.
std::map<std::string, Bytes> folder_content(const std::string& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) files[entry.path().filename()] = read_bytes(entry.path());
    return files;
}

std::vector<std::string> partial_files(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.path().string().find(".partial") != std::string::npos) names.push_back(entry.path().filename());
    return names;
}

// The sequence: FLAME.STI exported to rep, page 3 retouched.
struct Reexport {
    std::string folder, rep;
    std::map<std::string, Bytes> before;

    explicit Reexport(const std::string& dir, const std::string& repDir) : folder(dir), rep(repDir) {
        write_bytes(folder + "/FLAME.STI", random_file(6, 8, 1));
        EXPECT_EQ(run({"export", folder + "/FLAME.STI", rep}, folder).exitCode, 0);
        write_bytes(rep + "/page-00003.png", sticonv_test::make_rgba_png(1, 1, {0, 0, 0, 0}));
        write_text(rep + "/notes.txt", "mine");
        before = folder_content(rep);
    }
};

TEST(ForcedExport, AFailureKeepsTheEarlierExport) {
    const std::string folder = sticonv_test::test_folder();
    Reexport setup(folder, folder + "/rep");
    const std::string rep = setup.rep;
    // What once stopped it part-way now stands in nobody's way.
    fs::create_directory(rep + "/page-00005.png.partial");
    // A folder under a name the export writes stops it before any rename.
    fs::create_directories(rep + "/page-00006.png/inside");
    write_bytes(folder + "/NEW.STI", random_file(7, 8, 50));
    ProgramResult r = run({"export", folder + "/NEW.STI", rep, "--force"}, folder);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errors, "sticonv: " + rep + "/page-00006.png: exists and is not a file; nothing was replaced\n");
    EXPECT_EQ(folder_content(rep), setup.before);
    EXPECT_TRUE(partial_files(rep).size() == 1) << "only the folder planted there";

    fs::remove_all(rep + "/page-00006.png");
    r = run({"export", folder + "/NEW.STI", rep, "--force"}, folder);
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(read_text(rep + "/notes.txt"), "mine");
    EXPECT_NE(read_bytes(rep + "/page-00003.png"), setup.before.at("page-00003.png"));
    EXPECT_NE(read_bytes(rep + "/page-00005.png"), setup.before.at("page-00005.png"));
}

// A rename that fails part-way (as on Windows with a page open in a paint
// program; here an immutable file) says which files are new and which are
// as they were.
TEST(ForcedExport, ARenameFailingPartWayNamesNewAndOldFiles) {
    const std::string folder = sticonv_test::test_folder();
    Reexport setup(folder, folder + "/rep");
    const std::string rep = setup.rep;
    if (system(("chattr +i '" + rep + "/page-00002.png' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no immutable files here";
    write_bytes(folder + "/NEW.STI", random_file(6, 8, 70));
    const ProgramResult r = run({"export", folder + "/NEW.STI", rep, "--force"}, folder);
    system(("chattr -i '" + rep + "/page-00002.png'").c_str());
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(sticonv_test::as_compared(r.errors),
              sticonv_test::as_compared(
                  "sticonv: " + rep +
                  "/page-00002.png: cannot replace: Operation not permitted; the export stopped part-way: "
                  "page-00000.png to page-00001.png are new, page-00002.png to sti.json are as they were\n"));
    const std::map<std::string, Bytes> after = folder_content(rep);
    EXPECT_NE(after.at("page-00000.png"), setup.before.at("page-00000.png"));
    for (const char* kept : {"page-00002.png", "page-00003.png", "page-00005.png", "sti.json", "appdata.bin"})
        EXPECT_EQ(after.at(kept), setup.before.at(kept)) << kept;
    EXPECT_TRUE(partial_files(rep).empty());
}

// A 64 KiB disk that a re-export overflows.
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = sticonv_test::test_folder();
        disk_ = folder_ + "/disk";
        fs::create_directory(disk_);
        if (mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) umount(disk_.c_str());
    }
    std::string folder_, disk_;
    bool mounted_ = false;
};

TEST_F(FullDisk, AReexportThatRunsOutOfSpaceKeepsTheEarlierOne) {
    Reexport setup(folder_, disk_ + "/rep");
    write_bytes(folder_ + "/BIG.STI", random_file(3, 120, 9));  // about 43 KB of pages
    const ProgramResult r = run({"export", folder_ + "/BIG.STI", setup.rep, "--force"}, folder_);
    EXPECT_EQ(r.exitCode, 3);
    const char* reason = sticonv_test::testing_windows_build() ? ": cannot write: " : "No space left on device";
    EXPECT_NE(r.errors.find(reason), std::string::npos) << r.errors;
    EXPECT_EQ(folder_content(setup.rep), setup.before);
    EXPECT_TRUE(partial_files(disk_).empty());

    // A first export that runs out leaves no folder behind.
    const ProgramResult fresh = run({"export", folder_ + "/BIG.STI", disk_ + "/new/deep"}, folder_);
    EXPECT_EQ(fresh.exitCode, 3);
    EXPECT_FALSE(fs::exists(disk_ + "/new"));
}

// Six pages naming one PNG of 120 x 120 random indices need about 87 KB:
// the copies made at the end overflow the disk, and the file there stays.
TEST_F(FullDisk, AnImportThatRunsOutOfSpaceKeepsTheEarlierFile) {
    const std::string font = folder_ + "/font";
    write_bytes(folder_ + "/FONT.STI", random_file(1, 120, 4));
    ASSERT_EQ(run({"export", folder_ + "/FONT.STI", font}, folder_).exitCode, 0);
    sticonv::Manifest manifest;
    sticonv::Failure failure;
    ASSERT_TRUE(sticonv::load_manifest(font, &manifest, &failure)) << failure.message;
    manifest.pages.assign(6, manifest.pages[0]);
    manifest.appDataPages.reset();
    write_text(font + "/sti.json", sticonv::write_manifest(manifest));
    write_text(disk_ + "/OUT.STI", "earlier");
    const ProgramResult r = run({"import", font, disk_ + "/OUT.STI"}, folder_);
    EXPECT_EQ(r.exitCode, 3);
    const char* reason = sticonv_test::testing_windows_build() ? ": cannot write: " : "No space left on device";
    EXPECT_NE(r.errors.find(reason), std::string::npos) << r.errors;
    EXPECT_EQ(read_text(disk_ + "/OUT.STI"), "earlier");
    EXPECT_TRUE(partial_files(disk_).empty());
}

// Each writer, with a link to another file and then a FIFO planted at the
// temporary name writers once used: the victim is untouched, nothing
// waits, and the output is a file of its own.
TEST(Writers, FollowNoLinkAndWaitOnNoFifoAtTheirOldTemporaryName) {
    const std::string folder = sticonv_test::test_folder();
    sti_test::StiBuilder radio;
    radio.addPage(3, 2, {1, 2, 3, 4, 5, 6});
    radio.addPage(2, 2, {7, 0, 0, 8});
    radio.appData = {1, 2};
    write_bytes(folder + "/RADIO.STI", radio.build());
    ASSERT_EQ(run({"export", folder + "/RADIO.STI", folder + "/radio"}, folder).exitCode, 0);
    const std::string exported = folder + "/exported";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string output;  // a file the command writes
    } const cases[] = {
        {"import", {"import", folder + "/radio", folder + "/out.sti"}, folder + "/out.sti"},
        {"gif", {"gif", folder + "/RADIO.STI", folder + "/out.gif"}, folder + "/out.gif"},
        {"sheet", {"sheet", folder + "/RADIO.STI", folder + "/out.png"}, folder + "/out.png"},
        {"export's page", {"export", folder + "/RADIO.STI", exported, "--force"}, exported + "/page-00001.png"},
        {"export's manifest", {"export", folder + "/RADIO.STI", exported, "--force"}, exported + "/sti.json"},
        {"export's application data", {"export", folder + "/RADIO.STI", exported, "--force"},
         exported + "/appdata.bin"},
    };
    for (const char* planted : {"link", "FIFO"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " with a " + planted);
            fs::create_directories(exported);
            fs::remove(c.output);
            write_text(folder + "/victim.txt", "victim");
            const std::string partial = c.output + ".partial";
            fs::remove(partial);
            if (std::string(planted) == "link")
                fs::create_symlink(folder + "/victim.txt", partial);
            else
                ASSERT_EQ(mkfifo(partial.c_str(), 0600), 0);
            const ProgramResult r = run(c.arguments, folder);
            EXPECT_EQ(r.exitCode, 0) << r.errors;
            EXPECT_EQ(read_text(folder + "/victim.txt"), "victim");
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.output)));
            EXPECT_GT(fs::file_size(c.output), 0u);
            fs::remove(partial);
        }
    }
}

// Outputs whose names take all of 255 bytes: each writer's temporary name
// beside them is shorter, so they are written like any other.
TEST(Writers, WriteNamesOfUpTo255Bytes) {
    const std::string folder = sticonv_test::test_folder();
    sti_test::StiBuilder radio;
    radio.addPage(3, 2, {1, 2, 3, 4, 5, 6});
    radio.addPage(2, 2, {7, 0, 0, 8});
    write_bytes(folder + "/RADIO.STI", radio.build());
    ASSERT_EQ(run({"export", folder + "/RADIO.STI", folder + "/radio"}, folder).exitCode, 0);
    const auto named = [&](const std::string& extension) {
        return folder + "/" + std::string(255 - extension.size(), 'L') + extension;
    };
    const struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string output;
    } cases[] = {
        {"import", {"import", folder + "/radio", named(".STI")}, named(".STI")},
        {"gif", {"gif", folder + "/RADIO.STI", named(".gif")}, named(".gif")},
        {"sheet", {"sheet", folder + "/RADIO.STI", named(".png")}, named(".png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult r = run(c.arguments, folder);
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_TRUE(fs::is_regular_file(c.output));
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
    }
}

// The files a manifest names are regular files in its folder: a link
// (even to a good file), a device or a FIFO is refused by name, in the
// same words by both builds (Wine shows the Windows build a POSIX link as
// the file it leads to, which that build tells by the path it resolves).
TEST(ImportInputs, AreRegularFilesInsideTheFolder) {
    const std::string folder = sticonv_test::test_folder();
    sti_test::StiBuilder radio;
    radio.addPage(3, 2, {1, 2, 3, 4, 5, 6});
    radio.appData = {1, 2};
    write_bytes(folder + "/RADIO.STI", radio.build());
    const std::string good = folder + "/good";
    ASSERT_EQ(run({"export", folder + "/RADIO.STI", good}, folder).exitCode, 0);
    write_text(folder + "/secret.txt", "secret");
    fs::copy(good + "/page-00000.png", folder + "/elsewhere.png");
    const std::string dir = folder + "/radio";
    const std::string page = dir + "/page-00000.png";
    const std::string appData = dir + "/appdata.bin";
    struct Case {
        const char* name;
        std::string path;                  // replaced in a copy of the good folder
        std::function<void(const std::string&)> plant;
        std::string message;
    } const cases[] = {
        {"application data linked to another file", appData,
         [&](const std::string& p) { fs::create_symlink(folder + "/secret.txt", p); },
         appData + ": is a link; a manifest names files inside its folder"},
        {"page linked to /dev/zero", page, [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         page + ": is a link; a manifest names files inside its folder"},
        {"page linked to a good PNG", page,
         [&](const std::string& p) { fs::create_symlink(folder + "/elsewhere.png", p); },
         page + ": is a link; a manifest names files inside its folder"},
        {"page linked to a file beside it", page,
         [](const std::string& p) { fs::create_symlink("appdata.bin", p); },
         page + ": is a link; a manifest names files inside its folder"},
        {"page a FIFO", page, [](const std::string& p) { mkfifo(p.c_str(), 0600); },
         page + ": is not a regular file (a device, a FIFO or a folder); a manifest names files"},
        {"application data a folder", appData, [](const std::string& p) { fs::create_directory(p); },
         appData + ": is not a regular file (a device, a FIFO or a folder); a manifest names files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::copy(good, dir);
        fs::remove(c.path);
        c.plant(c.path);
        const ProgramResult r = run({"import", dir, folder + "/out.sti"}, folder);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.errors, "sticonv: " + c.message + "\n");
        EXPECT_FALSE(fs::exists(folder + "/out.sti"));
    }

    // A folder on the way that is a link is the user's to choose: only the
    // names in the manifest are checked.
    fs::remove_all(dir);
    fs::copy(good, dir);
    fs::create_directory_symlink(dir, folder + "/linked");
    const ProgramResult r = run({"import", folder + "/linked", folder + "/out.sti"}, folder);
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(read_bytes(folder + "/out.sti"), read_bytes(folder + "/RADIO.STI"));
}

// "...sti" has the stem "..", which would put its pages beside the output
// folder; a name that is a link out of it likewise. The others still go.
TEST(BatchExport, RefusesNamesThatLeaveTheOutputFolder) {
    const std::string folder = sticonv_test::test_folder();
    sti_test::StiBuilder b;
    b.addPage(2, 1, {1, 2});
    const std::string in = folder + "/in";
    fs::create_directories(in);
    fs::create_directories(folder + "/work/out");
    fs::create_directories(folder + "/elsewhere");
    for (const char* name : {"...sti", "..STI", "LINKED.STI", "OK.STI"}) write_bytes(in + "/" + name, b.build());
    const std::string out = folder + "/work/out";
    // Wine shows Windows programs a POSIX link as the folder it leads to,
    // so the Windows build is given the names alone.
    const bool linked = !sticonv_test::testing_windows_build();
    if (linked) fs::create_directory_symlink(folder + "/elsewhere", out + "/LINKED");
    const ProgramResult r =
        run({"export", in + "/...sti", in + "/..STI", in + "/LINKED.STI", in + "/OK.STI", out, "--force"}, folder);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errors, "sticonv: " + in + "/...sti: its name without the extension, \"..\", cannot name a folder " +
                            "inside " + out + "; rename the file\n" + "sticonv: " + in +
                            "/..STI: its name without the extension, \".\", cannot name a folder inside " + out +
                            "; rename the file\n" +
                            (linked ? "sticonv: " + out + "/LINKED: leads to " + folder + "/elsewhere, outside " + out +
                                          "; remove the link or rename\nsticonv: 1 file exported, 3 failed\n"
                                    : "sticonv: 2 files exported, 2 failed\n"));
    EXPECT_TRUE(fs::exists(out + "/OK/sti.json"));
    EXPECT_FALSE(fs::exists(folder + "/work/sti.json"));
    EXPECT_FALSE(fs::exists(out + "/sti.json"));
    EXPECT_TRUE(fs::is_empty(folder + "/elsewhere"));
}

// A number no double holds is a refusal naming the file and the field, and
// a folder with such a manifest can still be exported over.
TEST(ManifestFile, ANumberTooLargeToReadIsNamed) {
    const std::string folder = sticonv_test::test_folder();
    sti_test::StiBuilder b;
    b.addPage(2, 1, {1, 2});
    write_bytes(folder + "/A.STI", b.build());
    const std::string dir = folder + "/a";
    ASSERT_EQ(run({"export", folder + "/A.STI", dir}, folder).exitCode, 0);
    const std::string manifest = read_text(dir + "/sti.json");
    struct Case {
        std::string from, to, field;
    } const cases[] = {
        {"\"width\": 2,", "\"width\": 1e999,", "width holds a number too large to read (1e999)"},
        {"\"x\": 0", "\"x\": -1E400", "pages[0].x holds a number too large to read (-1E400)"},
        {"[0, 255, 0]", "[0, 255, 1e999]", "palette[0][2] holds a number too large to read (1e999)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const size_t at = manifest.find(c.from);
        ASSERT_NE(at, std::string::npos);
        write_text(dir + "/sti.json", std::string(manifest).replace(at, c.from.size(), c.to));
        const ProgramResult r = run({"import", dir, folder + "/out.sti"}, folder);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.errors, "sticonv: " + dir + "/sti.json: " + c.field + "\n");
    }
    const ProgramResult again = run({"export", folder + "/A.STI", dir, "--force"}, folder);
    EXPECT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_EQ(read_text(dir + "/sti.json"), manifest);
}

// Whether the program runs under AddressSanitizer, which reserves
// terabytes of address space.
#if defined(__SANITIZE_ADDRESS__)
const bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool kAddressSanitizer = true;
#else
const bool kAddressSanitizer = false;
#endif
#else
const bool kAddressSanitizer = false;
#endif

// A limit of `kilobytes` on the program's address space, for run(); none
// under AddressSanitizer, nor for the Windows build, since Wine reserves
// more than such a limit at its start.
std::string memory_limit(unsigned kilobytes) {
    if (kAddressSanitizer || sticonv_test::testing_windows_build()) return "";
    return "ulimit -v " + std::to_string(kilobytes) + "; ";
}

// 160 table entries share one 1024 x 1024 stream: export writes each page
// as it is done, so the whole export runs in less memory than the PNGs
// together (about 160 MB).
TEST(SharedStreams, ExportHoldsOnePageAtATime) {
    const std::string folder = sticonv_test::test_folder();
    sti_test::StiBuilder b;
    const uint16_t side = 1024;
    const Bytes indices = random_indices(3, (size_t)side * side);
    b.addPage(side, side, indices);
    for (int i = 1; i < 160; ++i) b.addEntry(0, b.table[0].dataLength, side, side);
    write_bytes(folder + "/SHARED.STI", b.build());
    const ProgramResult r = run({"export", folder + "/SHARED.STI", folder + "/out"}, folder, memory_limit(120000));
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    const Bytes first = read_bytes(folder + "/out/page-00000.png");
    EXPECT_GT(first.size(), (size_t)side * side);
    EXPECT_EQ(read_bytes(folder + "/out/page-00159.png"), first);
    EXPECT_EQ(run({"import", folder + "/out", folder + "/back.sti"}, folder).exitCode, 0);
    sticonv_test::expect_same_content(read_bytes(folder + "/SHARED.STI"), read_bytes(folder + "/back.sti"));
    fs::remove_all(folder + "/out");
}

// Pages naming one PNG, between pages of their own and empty ones, give
// byte for byte the file of pages naming copies of it: each page's stream
// in table order, and the header keys and application data as given.
TEST(SharedStreams, PagesNamingOnePngGiveTheFileOfPagesNamingCopies) {
    const std::string folder = sticonv_test::test_folder();
    sti_test::StiBuilder b;
    b.addPage(130, 2, random_indices(5, 260));
    b.addPage(2, 2, {7, 0, 0, 8});
    write_bytes(folder + "/FONT.STI", b.build());
    const std::string shared = folder + "/shared", copies = folder + "/copies";
    ASSERT_EQ(run({"export", folder + "/FONT.STI", shared}, folder).exitCode, 0);
    sticonv::Manifest manifest;
    sticonv::Failure failure;
    ASSERT_TRUE(sticonv::load_manifest(shared, &manifest, &failure)) << failure.message;
    const sticonv::ManifestPage a = manifest.pages[0], c = manifest.pages[1];
    sticonv::ManifestPage empty;
    empty.height = 4;
    manifest.pages = {a, c, a, empty, c, a, a};
    for (size_t i = 0; i < manifest.pages.size(); ++i) {
        manifest.pages[i].preserved1 = (uint16_t)(i * 3);
        manifest.pages[i].appData = sticonv::AppRecord{(uint8_t)i};
    }
    manifest.headerBytes = std::vector<uint8_t>(sti_preserved_byte_count(STI_FORM_INDEXED), 0x5A);
    write_text(shared + "/sti.json", sticonv::write_manifest(manifest));
    fs::copy(shared, copies);
    for (size_t i = 0; i < manifest.pages.size(); ++i) {
        sticonv::ManifestPage& page = manifest.pages[i];
        if (page.png.empty()) continue;
        const std::string own = "own-" + std::to_string(i) + ".png";
        fs::copy(copies + "/" + page.png, copies + "/" + own);
        page.png = own;
    }
    write_text(copies + "/sti.json", sticonv::write_manifest(manifest));

    for (const std::string& dir : {shared, copies}) {
        const ProgramResult r = run({"import", dir, dir + ".sti"}, folder);
        EXPECT_EQ(r.exitCode, 0) << r.errors;
    }
    const Bytes file = read_bytes(shared + ".sti");
    EXPECT_EQ(file, read_bytes(copies + ".sti"));
    sticonv_test::StiContent content;
    std::string error;
    ASSERT_TRUE(sticonv_test::read_content(file, &content, &error)) << error;
    ASSERT_EQ(content.pages.size(), 7u);
    for (size_t i : {2, 5, 6}) EXPECT_EQ(content.pages[i].indices, content.pages[0].indices) << "page " << i;
    EXPECT_EQ(content.pages[4].indices, content.pages[1].indices);
    EXPECT_EQ(content.pages[6].preserved1, 18);
    EXPECT_EQ(content.pages[3].height, 4);
    EXPECT_EQ(file[12], 0x5A);
    EXPECT_EQ(content.appData.size(), 7u * 16);
    EXPECT_TRUE(partial_files(folder).empty());
}

// A PNG of side x side pixels, indices 1 and 2 in turn in a palette of
// black and two greys, made a row at a time: 2^28 pixels in about 300 KB.
Bytes alternating_png(uint32_t side) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{side, side, 8, SPNG_COLOR_TYPE_INDEXED, 0, 0, 0};
    spng_plte plte{};
    plte.n_entries = 3;
    plte.entries[1] = {10, 10, 10, 255};
    plte.entries[2] = {20, 20, 20, 255};
    int ret = spng_set_ihdr(ctx, &ihdr);
    if (ret == 0) ret = spng_set_plte(ctx, &plte);
    const int flags = SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE;
    if (ret == 0) ret = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, flags);
    Bytes row(side);
    for (uint32_t x = 0; x < side; ++x) row[x] = (uint8_t)(1 + x % 2);
    for (uint32_t y = 0; y < side && ret == 0; ++y) ret = spng_encode_row(ctx, row.data(), row.size());
    return sticonv_test::take_png(ctx, ret == SPNG_EOI ? 0 : ret);
}

// Twenty pages naming one PNG of 16384 x 16384 alternating indices, a
// stream of about 270 MB each, 5.4 GB in all: refused at the first stream
// past the file's 4 GiB, within the memory of one page, and no file is
// left behind, the one at the output's name kept.
TEST(SharedStreams, ImportRefusesAFileTooLargeAtTheFirstStreamPastItsLimit) {
    const std::string folder = sticonv_test::test_folder();
    sti_test::StiBuilder b;
    b.palette[0] = b.palette[1] = b.palette[2] = 0;
    b.palette[3] = b.palette[4] = b.palette[5] = 10;
    b.palette[6] = b.palette[7] = b.palette[8] = 20;
    b.addPage(2, 1, {1, 2});
    write_bytes(folder + "/TILE.STI", b.build());
    const std::string dir = folder + "/tile";
    ASSERT_EQ(run({"export", folder + "/TILE.STI", dir}, folder).exitCode, 0);
    const uint32_t side = 16384;
    write_bytes(dir + "/BIG.PNG", alternating_png(side));
    sticonv::Manifest manifest;
    sticonv::Failure failure;
    ASSERT_TRUE(sticonv::load_manifest(dir, &manifest, &failure)) << failure.message;
    sticonv::ManifestPage page;
    page.png = "BIG.PNG";
    page.width = page.height = side;
    manifest.pages.assign(20, page);
    write_text(dir + "/sti.json", sticonv::write_manifest(manifest));
    write_text(folder + "/OUT.STI", "earlier");

    // Room for one page of 2^28 pixels (its PNG's indices, the page's
    // indices and the stream's worst case) and to spare, far below what
    // holding a few of its streams takes.
    const ProgramResult r = run({"import", dir, folder + "/OUT.STI"}, folder, memory_limit(1500000));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errors, "sticonv: " + folder + "/OUT.STI: STI pixel data is too large for the format.\n");
    EXPECT_EQ(read_text(folder + "/OUT.STI"), "earlier");
    EXPECT_TRUE(partial_files(folder).empty());
}

// Rows of `width` transparent pixels as ETRLE: runs of at most 127.
Bytes transparent_stream(uint32_t width, uint32_t height) {
    Bytes row;
    for (uint32_t left = width; left > 0;) {
        const uint32_t run = left < 127 ? left : 127;
        row.push_back((uint8_t)(0x80 | run));
        left -= run;
    }
    row.push_back(0);
    Bytes stream;
    for (uint32_t y = 0; y < height; ++y) stream.insert(stream.end(), row.begin(), row.end());
    return stream;
}

// gif and sheet refuse, before decoding anything, a canvas past 30000 x
// 30000 and frames of more than 4 GiB in all.
TEST(Pictures, RefuseACanvasOrFramesTooLargeBeforeAnyWork) {
    const std::string folder = sticonv_test::test_folder();
    sti_test::StiBuilder apart;  // two pixels 40000 apart
    apart.addPage(1, 1, {5});
    apart.table[0].preserved1 = (uint16_t)-20000;
    apart.addPage(1, 1, {6});
    apart.table[1].preserved1 = 20000;
    write_bytes(folder + "/APART.STI", apart.build());
    sti_test::StiBuilder wide;  // 20000 x 1 pages, two columns asked for
    for (int i = 0; i < 3; ++i) wide.addSub(20000, 1, transparent_stream(20000, 1));
    write_bytes(folder + "/WIDE.STI", wide.build());
    sti_test::StiBuilder many;  // 17 pages of 2^28 pixels sharing one stream
    many.addSub(16384, 16384, transparent_stream(16384, 16384));
    for (int i = 1; i < 17; ++i) many.addEntry(0, many.table[0].dataLength, 16384, 16384);
    write_bytes(folder + "/MANY.STI", many.build());
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } const cases[] = {
        {{"gif", folder + "/APART.STI", folder + "/out.gif"},
         folder + "/APART.STI: the frames at their offsets need a canvas of 40001 x 1 pixels, larger than sticonv "
                  "makes (30000 x 30000)"},
        {{"sheet", folder + "/WIDE.STI", folder + "/out.png", "--columns", "2"},
         folder + "/WIDE.STI: the sheet would be 40004 x 6 pixels, larger than sticonv makes (30000 x 30000)"},
        {{"gif", folder + "/MANY.STI", folder + "/out.gif"},
         folder + "/MANY.STI: the 17 pages to show hold 4563402752 pixels in all, more than sticonv decodes for one "
                  "picture (4 GiB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramResult r = run(c.arguments, folder);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.errors, "sticonv: " + c.message + "\n");
        EXPECT_FALSE(fs::exists(folder + "/out.gif"));
        EXPECT_FALSE(fs::exists(folder + "/out.png"));
    }
}

}  // namespace
