// The C interface's import entries against the program, as the browser
// page relies on them: a folder's file built through the entries, its PNGs
// read by sticonv's own reader and handed over when the import asks, is
// the file "sticonv import" writes for that folder, with the same notes,
// or fails with the same message; a folder made from a file and edited
// through the entries imports as sticonv imports the same edits made on
// the disk; and the plan of a tree is where import --recursive writes.
// Run against the Windows build too.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "capi/sti_capi.h"
#include "corpus_files.h"
#include "manifest.h"
#include "sticonv_support.h"

namespace {

using sticonv_test::Bytes;
using sticonv_test::ProgramResult;
using sticonv_test::read_bytes;
using sticonv_test::read_text;
using sticonv_test::run_sticonv;
using sticonv_test::write_bytes;
using sticonv_test::write_text;
namespace fs = std::filesystem;

// What an entry answered: "" or its error's message (released). *error is
// read only here, after the call has run.
std::string said(int32_t answer, StiCapiError** error) {
    if (answer == 1) return "";
    std::string message = sti_capi_error_message(*error);
    sti_capi_error_free(*error);
    return message.empty() ? "(a failure without a message)" : message;
}

#define SAID(call) said(call, &error)

// "sticonv: LINE\n" for each line: how the program prints notes and failures.
std::string as_printed(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "sticonv: " + line + "\n";
    return text;
}

// A picture's info and buffers, as a front end gives them.
struct Given {
    StiCapiPngInfo info{};
    Bytes samples, palette, alpha;
};

// A PNG as sticonv's reader decodes it, given in the interface's form.
Given given_of(const sticonv::PngImage& png) {
    Given g;
    g.info = {png.width, png.height, png.colourType, png.keyed ? 1u : 0u};
    g.samples = png.samples;
    g.palette = png.palette;
    g.alpha = png.alpha;
    return g;
}

Given rgba_picture(uint32_t width, uint32_t height, const Bytes& rgba) {
    Given g;
    g.info = {width, height, 6, 0};
    g.samples = rgba;
    return g;
}

// What an import through the entries gave.
struct Imported {
    std::string failure;  // "" when it made the file
    Bytes file;
    std::vector<std::string> notes;
    std::vector<std::string> asked;  // the files it asked for, in order
};

// Runs the import of `folder` to `output`, reading the files it asks for
// from `disk` (as a front end reads them from its zip), and releases the
// folder.
Imported run_import(StiCapiFolder* folder, const std::string& disk, const std::string& output, bool nearest) {
    Imported result;
    StiCapiError* error = nullptr;
    StiCapiImport* import = nullptr;
    result.failure = SAID(sti_capi_import_begin(folder, output.c_str(), nearest ? 1 : 0, &import, &error));
    sti_capi_folder_free(folder);
    for (;;) {
        if (!result.failure.empty()) break;
        StiCapiImportStep step{};
        const char* name = nullptr;
        result.failure = SAID(sti_capi_import_next(import, &step, &name, &error));
        if (!result.failure.empty() || step.kind == STI_CAPI_IMPORT_DONE) break;
        if (step.kind == STI_CAPI_IMPORT_BUILT) continue;
        result.asked.push_back(name);
        const std::string path = disk + "/" + name;
        if (!fs::exists(path)) {
            result.failure = SAID(sti_capi_import_refuse_file(import, "cannot open: No such file or directory", &error));
            break;
        }
        const Bytes bytes = read_bytes(path);
        if (step.kind == STI_CAPI_IMPORT_NEEDS_BYTES) {
            result.failure = SAID(sti_capi_import_give_bytes(import, bytes.data(), bytes.size(), &error));
            continue;
        }
        sticonv::PngImage png;
        std::string why;
        if (!sticonv::read_png(bytes.data(), bytes.size(), &png, &why)) {
            result.failure = SAID(sti_capi_import_refuse_file(import, why.c_str(), &error));
            break;
        }
        const Given g = given_of(png);
        result.failure = SAID(sti_capi_import_give_picture(import, &g.info, g.samples.data(), g.samples.size(),
                                                           g.palette.data(), g.palette.size(), g.alpha.data(),
                                                           g.alpha.size(), &error));
    }
    if (result.failure.empty()) {
        const uint8_t* data = nullptr;
        uint64_t size = 0;
        EXPECT_EQ(SAID(sti_capi_import_file(import, &data, &size, &error)), "");
        result.file.assign(data, data + size);
        for (uint32_t i = 0;; ++i) {
            const char* text = nullptr;
            if (sti_capi_import_note(import, i, &text, nullptr) != 1) break;
            result.notes.push_back(text);
        }
    }
    sti_capi_import_free(import);
    return result;
}

StiCapiFolder* open_folder(const std::string& dir, std::string* failure) {
    const Bytes manifest = read_bytes(dir + "/sti.json");
    StiCapiFolder* folder = nullptr;
    StiCapiError* error = nullptr;
    *failure = SAID(sti_capi_folder_open(manifest.data(), manifest.size(), dir.c_str(), &folder, &error));
    return folder;
}

StiCapiFolder* folder_from_file(const std::string& path, const std::string& dir) {
    const Bytes file = read_bytes(path);
    StiCapiFolder* folder = nullptr;
    StiCapiError* error = nullptr;
    EXPECT_EQ(SAID(sti_capi_folder_from_file(file.data(), file.size(), path.c_str(), dir.c_str(), &folder, &error)),
              "");
    return folder;
}

// "sticonv import DIR OUT" against the entries on the folder DIR holds:
// the same file, or the same failure, and the same lines on standard
// error.
void expect_imports_alike(const std::string& dir, const std::string& out, bool nearest, const std::string& label) {
    std::vector<std::string> arguments = {"import", dir, out};
    if (nearest) arguments.push_back("--nearest");
    fs::remove(out);
    const ProgramResult r = run_sticonv(arguments, fs::path(out).parent_path().string());
    std::string failure;
    StiCapiFolder* folder = open_folder(dir, &failure);
    const Imported got = failure.empty() ? run_import(folder, dir, out, nearest) : Imported{failure, {}, {}, {}};
    if (got.failure.empty()) {
        EXPECT_EQ(r.exitCode, 0) << label << ": " << r.errors;
        EXPECT_EQ(got.file, read_bytes(out)) << label;
        EXPECT_EQ(as_printed(got.notes), r.errors) << label;
    } else {
        EXPECT_NE(r.exitCode, 0) << label;
        EXPECT_EQ(sticonv_test::as_compared("sticonv: " + got.failure + "\n"), sticonv_test::as_compared(r.errors))
            << label;
    }
}

// The corpus files under the game's upper-case names, exported by the
// program: each export folder imports through the entries as through the
// program, and so does the folder the entries make from the file.
TEST(ImportEntries, EveryCorpusFileExportedImportsAsTheProgramImportsIt) {
    const std::vector<std::string> files = sti_test::corpus_files(STI_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no STI files in " << STI_CORPUS_DIR;
    const std::string folder = sticonv_test::test_folder();
    for (const std::string& file : files) {
        std::string name = sti_test::file_name(file);
        name = name.substr(name.find('_') + 1);
        for (char& c : name) c = (char)toupper((unsigned char)c);
        const std::string path = folder + "/" + name;
        write_bytes(path, read_bytes(file));
        const std::string dir = folder + "/" + fs::path(name).stem().string();
        const ProgramResult exported = run_sticonv({"export", path, dir}, folder);
        ASSERT_EQ(exported.exitCode, 0) << name << ": " << exported.errors;
        const std::string out = folder + "/BUILT-" + name;
        expect_imports_alike(dir, out, false, name);
        const Imported made = run_import(folder_from_file(path, dir), dir, out, false);
        EXPECT_EQ(made.failure, "") << name;
        EXPECT_TRUE(made.asked.empty()) << name << " asked for " << made.asked.front();
        EXPECT_EQ(made.file, read_bytes(out)) << name;
    }
}

// A sprite of three pages, each (2 + i) x 2 of index 1 + i, at offsets
// (-i, 2i), with one application data record per page.
Bytes three_page_sprite() {
    sti_test::StiBuilder b;
    for (uint16_t i = 0; i < 3; ++i) {
        const uint16_t width = (uint16_t)(2 + i);
        b.addSub(width, 2, sti_test::etrle_encode(Bytes((size_t)width * 2, (uint8_t)(1 + i)), width, 2),
                 (uint16_t)(int16_t)-i, (uint16_t)(2 * i));
        for (int j = 0; j < 16; ++j) b.appData.push_back((uint8_t)(0x10 * i + j));
    }
    return b.build();
}

Bytes palette_of(const Bytes& file) {
    sticonv_test::StiContent content;
    std::string error;
    EXPECT_TRUE(sticonv_test::read_content(file, &content, &error)) << error;
    return content.palette;
}

// Every edit made through the entries, and the same made by hand on the
// exported folder (the manifest edited, the pictures saved as PNGs under
// the names the entries chose): the same manifest, the same file and the
// same notes from the program, with --nearest for the colour off the
// palette.
TEST(ImportEntries, EditsImportAsTheSameEditsMadeToTheFolder) {
    const std::string folder = sticonv_test::test_folder();
    const std::string path = folder + "/SPRITE.STI";
    const Bytes file = three_page_sprite();
    write_bytes(path, file);
    const std::string dir = folder + "/SPRITE";
    ASSERT_EQ(run_sticonv({"export", path, dir}, folder).exitCode, 0);
    const Bytes palette = palette_of(file);

    // Page 1 replaced by a 3 x 3 RGBA picture: entry 5's colour, a
    // transparent pixel, one colour near entry 9's, and a partly
    // transparent one.
    Bytes rgba;
    for (int i = 0; i < 9; ++i) {
        const uint8_t* c = &palette[3 * (i == 2 ? 9 : 5)];
        rgba.insert(rgba.end(), {c[0], c[1], (uint8_t)(c[2] + (i == 2 ? 1 : 0)),
                                 (uint8_t)(i == 4 ? 0 : i == 7 ? 200 : 255)});
    }
    const Given replaced = rgba_picture(3, 3, rgba);
    // A new first page: an indexed picture on the file's palette.
    Given added;
    added.info = {2, 1, 3, 0};
    added.samples = {7, 0};
    added.palette = palette;
    added.alpha = {0};

    StiCapiFolder* edited = folder_from_file(path, dir);
    StiCapiError* error = nullptr;
    ASSERT_EQ(SAID(sti_capi_folder_replace_page(edited, 1, &replaced.info, replaced.samples.data(),
                                                replaced.samples.size(), nullptr, 0, nullptr, 0, &error)),
              "");
    ASSERT_EQ(SAID(sti_capi_folder_add_page(edited, 0, -3, 4, &added.info, added.samples.data(), added.samples.size(),
                                            added.palette.data(), added.palette.size(), added.alpha.data(),
                                            added.alpha.size(), &error)),
              "");
    ASSERT_EQ(SAID(sti_capi_folder_move_page(edited, 3, 1, &error)), "");
    ASSERT_EQ(SAID(sti_capi_folder_set_offsets(edited, 2, 12, -13, &error)), "");
    ASSERT_EQ(SAID(sti_capi_folder_remove_page(edited, 3, &error)), "");
    // Out of range: refused, the folder as it was.
    EXPECT_EQ(SAID(sti_capi_folder_move_page(edited, 0, 3, &error)),
              "Page 3 does not exist: the manifest has 3 pages.");
    EXPECT_EQ(SAID(sti_capi_folder_set_offsets(edited, 0, 40000, 0, &error)),
              "Offsets are -32768 to 32767; these are x 40000, y 0.");
    const uint8_t* text = nullptr;
    uint64_t size = 0;
    ASSERT_EQ(SAID(sti_capi_folder_manifest(edited, &text, &size, &error)), "");
    const std::string entriesManifest((const char*)text, size);

    // The same by hand: a line for the new page first, named as the first
    // page-NNNNN.png the folder lacks; the old page 2 moved up with its
    // record; the old page 0's offsets changed; the old page 1 removed.
    sticonv::Manifest manifest;
    sticonv::Failure failure;
    ASSERT_TRUE(sticonv::load_manifest(dir, &manifest, &failure)) << failure.message;
    sticonv::ManifestPage page;
    page.png = "page-00003.png";
    page.preserved1 = (uint16_t)(int16_t)-3;
    page.preserved2 = 4;
    manifest.pages = {page, manifest.pages[2], manifest.pages[0]};
    manifest.pages[2].preserved1 = 12;
    manifest.pages[2].preserved2 = (uint16_t)(int16_t)-13;
    EXPECT_EQ(entriesManifest, sticonv::write_manifest(manifest));

    // The old page 1 went with its new picture; the old page 0 takes it
    // too (its PNG overwritten), and both ways import.
    ASSERT_EQ(SAID(sti_capi_folder_replace_page(edited, 2, &replaced.info, replaced.samples.data(),
                                                replaced.samples.size(), nullptr, 0, nullptr, 0, &error)),
              "");
    write_text(dir + "/sti.json", sticonv::write_manifest(manifest));
    write_bytes(dir + "/page-00003.png", sticonv_test::make_png({2, 1, 3, 8, 0, palette, {0}, {}, {7, 0}}));
    write_bytes(dir + "/page-00000.png", sticonv_test::make_rgba_png(3, 3, rgba));
    const std::string out = folder + "/EDITED.STI";
    const ProgramResult r = run_sticonv({"import", dir, out, "--nearest"}, folder);
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    const Imported got = run_import(edited, dir, out, true);
    ASSERT_EQ(got.failure, "");
    EXPECT_TRUE(got.asked.empty());
    EXPECT_EQ(got.file, read_bytes(out));
    EXPECT_EQ(as_printed(got.notes), r.errors);
    EXPECT_NE(r.errors.find("has no appData"), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("mapped to the nearest palette entry"), std::string::npos) << r.errors;
}

// A folder on the disk for one row of the table: an export of the sprite,
// then the row's change.
struct RefusedFolder {
    const char* label;
    std::function<void(const std::string& dir, const Bytes& palette)> change;
};

// The manifest turned into a 16-bit picture's of `pages` pages, as a user
// might: the indexed form's header keys and the records taken out.
void as_rgb16(sticonv::Manifest* m, size_t pages) {
    m->kind = "16-bit RGB (5-6-5)";
    m->form = STI_FORM_RGB16;
    m->unpackedSize.reset();
    m->extraFlags.reset();
    m->headerBytes.reset();
    m->pages.resize(pages);
    for (sticonv::ManifestPage& page : m->pages) {
        page.appData.reset();
        page.preserved1 = page.preserved2 = 0;
    }
}

// Folders edited by hand: the same file and notes through the entries, or
// the same refusal, whichever step meets the fault.
TEST(ImportEntries, HandEditedFoldersImportOrFailAsWithTheProgram) {
    const std::string folder = sticonv_test::test_folder();
    const Bytes file = three_page_sprite();
    const Bytes palette = palette_of(file);
    const auto manifest_edit = [](const std::string& dir, const std::function<void(sticonv::Manifest*)>& edit) {
        sticonv::Manifest m;
        sticonv::Failure failure;
        ASSERT_TRUE(sticonv::load_manifest(dir, &m, &failure)) << failure.message;
        edit(&m);
        write_text(dir + "/sti.json", sticonv::write_manifest(m));
    };
    const RefusedFolder rows[] = {
        {"not JSON", [](const std::string& dir, const Bytes&) { write_text(dir + "/sti.json", "{\"width\": 1,"); }},
        {"no pages",
         [&](const std::string& dir, const Bytes&) { manifest_edit(dir, [](sticonv::Manifest* m) { m->pages.clear(); }); }},
        {"a colour off the palette",
         [](const std::string& dir, const Bytes&) {
             write_bytes(dir + "/page-00001.png", sticonv_test::make_rgba_png(1, 2, {1, 2, 3, 255, 1, 2, 4, 255}));
         }},
        {"an index past the PNG's palette",
         [](const std::string& dir, const Bytes& palette) {
             const Bytes four(palette.begin(), palette.begin() + 12);
             write_bytes(dir + "/page-00002.png", sticonv_test::make_png({2, 1, 3, 8, 0, four, {}, {}, {1, 9}}));
         }},
        {"a PNG missing", [](const std::string& dir, const Bytes&) { fs::remove(dir + "/page-00001.png"); }},
        {"not a PNG", [](const std::string& dir, const Bytes&) { write_text(dir + "/page-00000.png", "GIF89a"); }},
        {"16-bit samples",
         [](const std::string& dir, const Bytes&) {
             write_bytes(dir + "/page-00000.png", sticonv_test::make_png({1, 1, 2, 16, 0, {}, {}, {}, Bytes(6, 9)}));
         }},
        {"a record left out and a PNG named twice",
         [&](const std::string& dir, const Bytes&) {
             manifest_edit(dir, [](sticonv::Manifest* m) {
                 m->pages[1].appData.reset();
                 m->pages[2].png = "page-00000.png";
             });
         }},
        {"a 16-bit file of three pages",
         [&](const std::string& dir, const Bytes&) { manifest_edit(dir, [](sticonv::Manifest* m) { as_rgb16(m, 3); }); }},
        {"a 16-bit picture, partly transparent",
         [&](const std::string& dir, const Bytes&) {
             manifest_edit(dir, [](sticonv::Manifest* m) { as_rgb16(m, 1); });
             write_bytes(dir + "/page-00000.png", sticonv_test::make_rgba_png(2, 1, {1, 2, 3, 255, 4, 5, 6, 130}));
         }},
        {"a transparent pixel in a 16-bit picture",
         [&](const std::string& dir, const Bytes&) {
             manifest_edit(dir, [](sticonv::Manifest* m) { as_rgb16(m, 1); });
             write_bytes(dir + "/page-00000.png", sticonv_test::make_rgba_png(2, 1, {1, 2, 3, 255, 4, 5, 6, 127}));
         }},
    };
    int row = 0;
    for (const RefusedFolder& c : rows) {
        const std::string rowDir = sticonv_test::row_folder(folder, row++);
        const std::string dir = sticonv_test::export_as(file, rowDir, "SPRITE.STI", "SPRITE");
        ASSERT_FALSE(dir.empty());
        c.change(dir, palette);
        expect_imports_alike(dir, rowDir + "/OUT.STI", false, c.label);
    }
}

// A zip of a game's exported tree: the folders the plan finds, the file
// each one's manifest names and where it goes, and the folder that fails
// alone, are what "import --recursive" writes and says; outputs that
// collide are refused with its line before anything is written.
TEST(ImportEntries, TheTreesPlanIsWhereImportRecursiveWrites) {
    const std::string folder = sticonv_test::test_folder();
    const Bytes file = three_page_sprite();
    const std::string data = folder + "/DATA";
    fs::create_directories(data + "/Anims/Deep");
    sticonv_test::export_as(file, data, "ROOT.STI", "ROOT");
    sticonv_test::export_as(file, data + "/Anims", "RUN.STI", "RUN");
    sticonv_test::export_as(file, data + "/Anims", "WALK.STI", "WALK");
    // Inside an exported folder: not looked at.
    sticonv_test::export_as(file, data + "/Anims/WALK", "HIDDEN.STI", "HIDDEN");
    fs::create_directories(data + "/Anims/Deep/BROKEN");
    write_text(data + "/Anims/Deep/BROKEN/sti.json", "[]");
    write_text(data + "/notes.txt", "not an export");

    std::vector<std::string> paths;
    for (fs::recursive_directory_iterator it(data), end; it != end; ++it)
        if (it->is_regular_file()) paths.push_back(fs::relative(it->path(), data).generic_string());
    std::vector<const char*> pointers;
    for (const std::string& p : paths) pointers.push_back(p.c_str());

    const std::string out = folder + "/OUT";
    StiCapiImportTree* tree = nullptr;
    StiCapiError* error = nullptr;
    ASSERT_EQ(SAID(sti_capi_import_tree_make(data.c_str(), out.c_str(), pointers.data(), (uint32_t)pointers.size(),
                                             &tree, &error)),
              "");
    uint32_t count = 0;
    ASSERT_EQ(SAID(sti_capi_import_tree_count(tree, &count, &error)), "");
    EXPECT_EQ(SAID(sti_capi_import_tree_check(tree, &error)),
              "Folder 0's manifest has not been given (sti_capi_import_tree_give_manifest).");
    std::vector<std::string> dirs;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t manifestPath = 0;
        const char* dir = nullptr;
        const char* relative = nullptr;
        ASSERT_EQ(SAID(sti_capi_import_tree_folder(tree, i, &manifestPath, &dir, &relative, &error)), "");
        EXPECT_EQ(paths[manifestPath], (std::string(relative).empty() ? "" : std::string(relative) + "/") + "sti.json");
        const Bytes manifest = read_bytes(data + "/" + paths[manifestPath]);
        ASSERT_EQ(SAID(sti_capi_import_tree_give_manifest(tree, i, manifest.data(), manifest.size(), &error)), "");
        dirs.push_back(dir);
    }
    EXPECT_EQ(dirs, (std::vector<std::string>{data + "/Anims/Deep/BROKEN", data + "/Anims/RUN", data + "/Anims/WALK",
                                             data + "/ROOT"}));
    ASSERT_EQ(SAID(sti_capi_import_tree_check(tree, &error)), "");

    const ProgramResult r = run_sticonv({"import", "--recursive", data, out}, folder);
    EXPECT_EQ(r.exitCode, 1) << r.errors;
    std::set<std::string> written;
    for (fs::recursive_directory_iterator it(out), end; it != end; ++it)
        if (it->is_regular_file()) written.insert(fs::relative(it->path(), out).generic_string());
    std::set<std::string> planned;
    for (uint32_t i = 0; i < count; ++i) {
        const char* place = nullptr;
        const char* output = nullptr;
        const char* failure = nullptr;
        ASSERT_EQ(SAID(sti_capi_import_tree_output(tree, i, &place, &output, &failure, &error)), "");
        EXPECT_EQ(std::string(output), out + "/" + place);
        if (*failure != '\0') {
            EXPECT_NE(r.errors.find("sticonv: " + std::string(failure) + "\n"), std::string::npos) << failure;
            continue;
        }
        planned.insert(place);
        EXPECT_EQ(read_bytes(output), file) << place;
    }
    EXPECT_EQ(planned, written);
    sti_capi_import_tree_free(tree);

    // Two folders naming one file: the program's refusal.
    sticonv::Manifest renamed;
    sticonv::Failure failure;
    ASSERT_TRUE(sticonv::load_manifest(data + "/Anims/RUN", &renamed, &failure));
    renamed.fileName = "WALK.STI";
    write_text(data + "/Anims/RUN/sti.json", sticonv::write_manifest(renamed));
    const ProgramResult refused = run_sticonv({"import", "--recursive", data, folder + "/OUT2"}, folder);
    EXPECT_EQ(refused.exitCode, 2);
    const std::string out2 = folder + "/OUT2";
    ASSERT_EQ(SAID(sti_capi_import_tree_make(data.c_str(), out2.c_str(), pointers.data(), (uint32_t)pointers.size(),
                                             &tree, &error)),
              "");
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t manifestPath = 0;
        const char* dir = nullptr;
        const char* relative = nullptr;
        sti_capi_import_tree_folder(tree, i, &manifestPath, &dir, &relative, nullptr);
        const Bytes manifest = read_bytes(data + "/" + paths[manifestPath]);
        sti_capi_import_tree_give_manifest(tree, i, manifest.data(), manifest.size(), nullptr);
    }
    EXPECT_EQ("sticonv: " + SAID(sti_capi_import_tree_check(tree, &error)) + "\n", refused.errors);
    sti_capi_import_tree_free(tree);

    const char* none[] = {"notes.txt"};
    EXPECT_EQ(SAID(sti_capi_import_tree_make(data.c_str(), out.c_str(), none, 1, &tree, &error)),
              data + ": no sti.json in this folder or its subfolders");
}

}  // namespace
