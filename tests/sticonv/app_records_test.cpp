// Application data kept as one record per page: export puts each page's
// record in its manifest object, import builds the block from the pages in
// their order, so pages added, removed or moved take their records along;
// any other block stays in appdata.bin, and import says when the pages it
// came with no longer number the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands.h"
#include "corpus_files.h"
#include "manifest.h"
#include "sticonv_support.h"

namespace {

using nlohmann::json;
using sticonv::Failure;
using sticonv::Notes;
using sticonv_test::Bytes;
using sticonv_test::read_bytes;
using sticonv_test::read_text;
using sticonv_test::write_bytes;
using sticonv_test::write_text;
namespace fs = std::filesystem;

// Page i is (2 + i) x 2 pixels, so its width tells which page it is.
Bytes sprite(size_t pages, const Bytes& appData) {
    // The application data is passed in apart from the page count, so callers can build a block
    // that does not match its pages. The pixels of page i all hold index 1 + i, so pages differ in
    // content as well as in width.
    sti_test::StiBuilder b;
    for (size_t i = 0; i < pages; ++i) {
        const uint16_t width = (uint16_t)(2 + i);
        b.addPage(width, 2, Bytes((size_t)width * 2, (uint8_t)(1 + i)));
    }
    b.appData = appData;
    return b.build();
}

// Record i: sixteen bytes of its own.
Bytes record(size_t i) {
    // Byte j is 0x10 * i + j + 1, so record 0 runs from 0x01 to 0x10 and record 1 from 0x11 to
    // 0x20. The records 0 to 2 used here share no byte and hold no zero, so they cannot be taken
    // for one another or for a record written as zeros.
    Bytes r(16);
    for (size_t j = 0; j < 16; ++j) r[j] = (uint8_t)(0x10 * i + j + 1);
    return r;
}

// Joins the records in the given order, 16 bytes each. An index may come twice, and SIZE_MAX
// stands for a record of 16 zero bytes, as import writes for a page that has none.
Bytes records(const std::vector<size_t>& order) {
    Bytes block;
    for (size_t i : order) {
        const Bytes r = i == SIZE_MAX ? Bytes(16, 0) : record(i);
        block.insert(block.end(), r.begin(), r.end());
    }
    return block;
}

// Exports `file` (written as SPRITE.STI, as the game names its files) to
// folder/out.
std::string export_file(const std::string& folder, const Bytes& file) {
    write_bytes(folder + "/SPRITE.STI", file);
    Failure failure;
    // EXPECT and not ASSERT: the ASSERT macros return without a value, so they cannot be used in a
    // function that returns one. The same holds for the other helpers here.
    EXPECT_TRUE(sticonv::export_folder(folder + "/SPRITE.STI", folder + "/out", false, &failure)) << failure.message;
    return folder + "/out";
}

// Gives a copy to edit; a test has to write it back to sti.json before import sees the change.
// Text that is not JSON throws, which fails the test.
json manifest_of(const std::string& dir) { return json::parse(read_text(dir + "/sti.json")); }

// Imports `dir`; the rebuilt file and the notes import gave.
sti_test::Bytes import_dir(const std::string& dir, Notes* notes) {
    Failure failure;
    // The output lies beside the folder, not in it, so folder/out gives folder/out.sti and a
    // second import of the same folder replaces the first result.
    EXPECT_TRUE(sticonv::import_folder(dir, dir + ".sti", &failure, notes)) << failure.message;
    return read_bytes(dir + ".sti");
}

// The widths of the file's pages, in table order.
std::vector<int> widths(const Bytes& file) {
    sticonv_test::StiContent content;
    std::string error;
    EXPECT_TRUE(sticonv_test::read_content(file, &content, &error)) << error;
    std::vector<int> out;
    for (const auto& page : content.pages) out.push_back(page.width);
    return out;
}

// Reads the block through the STI reader, so a test can compare it alone when pages were changed
// and the whole file can no longer be equal.
Bytes app_data(const Bytes& file) {
    sticonv_test::StiContent content;
    std::string error;
    EXPECT_TRUE(sticonv_test::read_content(file, &content, &error)) << error;
    return content.appData;
}

TEST(AppRecords, ExportGivesEachPageItsRecordAndImportRebuildsTheFile) {
    const std::string folder = sticonv_test::test_folder();
    const Bytes file = sprite(3, records({0, 1, 2}));
    const std::string dir = export_file(folder, file);
    EXPECT_FALSE(fs::exists(dir + "/appdata.bin"));
    const json manifest = manifest_of(dir);
    EXPECT_FALSE(manifest.contains("appData"));
    EXPECT_FALSE(manifest.contains("appDataPages"));
    // Record 1 in lower-case hex, two digits a byte: 0x10 * 1 + 0 + 1 = 0x11 up to 0x10 * 1 + 15 +
    // 1 = 0x20.
    EXPECT_EQ(manifest["pages"][1]["appData"], "1112131415161718191a1b1c1d1e1f20");
    Notes notes;
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files byte by byte.
    EXPECT_TRUE(import_dir(dir, &notes) == file);
    EXPECT_TRUE(notes.empty());
}

// The manifest's pages edited by hand: each page keeps its own record.
TEST(AppRecords, PagesAddedRemovedAndMovedTakeTheirRecords) {
    // The added page is a copy of page 0, so the note gives its place in the list, 3, with the PNG
    // name of page 0.
    const std::string note3 = ": pages[3] (page-00000.png) has no appData; its application data record is written "
                              "as 16 zero bytes";
    // Widths show where each page went and records show where each record went; a case passes only
    // if both moved in the same way.
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        std::vector<int> widths;
        std::vector<size_t> records;  // SIZE_MAX: 16 zero bytes
        std::string note;             // after the manifest's path
    };
    // The unedited pages have widths 2, 3 and 4 and records 0, 1 and 2. Removing page 1 must
    // therefore leave widths 2 and 4 with records 0 and 2.
    const std::vector<Case> cases = {
        {"a page added without a record", [](json& j) { j["pages"].push_back(j["pages"][0]);
                                                         // The copy brought the record of page 0 along, so it
                                                         // is taken out to leave a page without one.
                                                         j["pages"][3].erase("appData"); },
         {2, 3, 4, 2}, {0, 1, 2, SIZE_MAX}, note3},
        {"a page added with a copy of a record", [](json& j) { j["pages"].push_back(j["pages"][0]); },
         {2, 3, 4, 2}, {0, 1, 2, 0}, ""},
        {"a page removed", [](json& j) { j["pages"].erase(1); }, {2, 4}, {0, 2}, ""},
        {"pages reordered", [](json& j) { std::swap(j["pages"][0], j["pages"][2]); }, {4, 3, 2}, {2, 1, 0}, ""},
        {"all but one removed", [](json& j) { j["pages"].erase(0); j["pages"].erase(0); }, {4}, {2}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = sticonv_test::test_folder();
        // A fresh export for each case, so that one case's edit does not carry over into the next.
        const std::string dir = export_file(folder, sprite(3, records({0, 1, 2})));
        json manifest = manifest_of(dir);
        c.edit(manifest);
        write_text(dir + "/sti.json", manifest.dump(2));
        Notes notes;
        const Bytes back = import_dir(dir, &notes);
        EXPECT_EQ(widths(back), c.widths);
        EXPECT_EQ(app_data(back), records(c.records));
        // The whole list is compared, so an unexpected extra note fails the case just as a missing
        // one does.
        EXPECT_EQ(notes, c.note.empty() ? Notes() : Notes{dir + "/sti.json" + c.note});
    }
}

// A block that is not one record per page stays whole in appdata.bin.
TEST(AppRecords, OtherBlocksStayInOneFileAndImportSaysWhenThePageCountChanged) {
    struct Case {
        const char* name;
        size_t pages;
        Bytes appData;
    };
    // Five bytes do not divide between 2 pages, and 48 bytes are more than the 32 that 2 pages
    // would take. The middle case has exactly 16 bytes for its one page and still goes to
    // appdata.bin: export does not split the block of a one-page file, although import accepts a
    // record when editing has left a single page, as the test above shows.
    const std::vector<Case> cases = {
        {"not a multiple of the pages", 2, Bytes{1, 2, 3, 4, 5}},
        {"16 bytes of one page", 1, record(0)},
        {"records for more pages than the file has", 2, records({0, 1, 2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = sticonv_test::test_folder();
        const Bytes file = sprite(c.pages, c.appData);
        const std::string dir = export_file(folder, file);
        EXPECT_EQ(read_bytes(dir + "/appdata.bin"), c.appData);
        json manifest = manifest_of(dir);
        // This count is what import later compares with the number of pages in the manifest.
        EXPECT_EQ(manifest["appDataPages"], c.pages);
        for (const json& page : manifest["pages"]) EXPECT_FALSE(page.contains("appData"));
        Notes notes;
        // Nothing was edited yet, so the counts agree and import must stay silent.
        EXPECT_TRUE(import_dir(dir, &notes) == file);
        EXPECT_TRUE(notes.empty());

        // One page more than appDataPages says. The copy names the same PNG, so no new picture is
        // needed.
        manifest["pages"].push_back(manifest["pages"][0]);
        write_text(dir + "/sti.json", manifest.dump(2));
        const Bytes added = import_dir(dir, &notes);
        EXPECT_EQ(app_data(added), c.appData);
        // The wording follows the count: the one-page case reads "a file of 1 page and the
        // manifest has 2".
        EXPECT_EQ(notes, (Notes{dir + "/sti.json: the application data (appdata.bin) came from a file of " +
                                std::to_string(c.pages) + (c.pages == 1 ? " page" : " pages") +
                                " and the manifest has " +
                                std::to_string(c.pages + 1) + "; it is kept as it is, and may no longer match "
                                                              "the pages"}));

        // A manifest written before the page count was recorded imports as
        // it always did: the block as it is, nothing said.
        manifest.erase("appDataPages");
        // The added page is still listed, so the counts still differ; without appDataPages import
        // has nothing to compare and gives no note.
        write_text(dir + "/sti.json", manifest.dump(2));
        // The import before left its note here; clearing it makes the check below concern the next
        // import alone.
        notes.clear();
        EXPECT_EQ(app_data(import_dir(dir, &notes)), c.appData);
        EXPECT_TRUE(notes.empty());
    }
}

// An export made before records went per page still imports as it did.
TEST(AppRecords, AnOlderExportOfARecordBlockImportsAsBefore) {
    const std::string folder = sticonv_test::test_folder();
    const Bytes file = sprite(3, records({0, 1, 2}));
    const std::string dir = export_file(folder, file);
    json manifest = manifest_of(dir);
    // Turns the new export into the older layout: no records in the pages, the block in a file,
    // and no appDataPages.
    for (json& page : manifest["pages"]) page.erase("appData");
    // At the top level appData is a file name, while inside a page the same key holds the record's
    // hex digits.
    manifest["appData"] = "appdata.bin";
    write_text(dir + "/sti.json", manifest.dump(2));
    // Export wrote no appdata.bin for this sprite, since its records went to the pages, so the
    // file is supplied by hand.
    write_bytes(dir + "/appdata.bin", records({0, 1, 2}));
    Notes notes;
    EXPECT_TRUE(import_dir(dir, &notes) == file);
    EXPECT_TRUE(notes.empty());
}

// Calls read_manifest on text alone, so the PNG files named need not exist. The exact message is
// compared, so a manifest refused for some other reason fails the case.
TEST(AppRecords, ManifestRefusesRecordsItCannotUse) {
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        std::string error;
    };
    // A well-formed record, so the cases that use it are refused for where the record stands and
    // not for its form.
    const std::string hex(32, 'a');
    // The record that is not hex has the right length, 31 zeros and a "g", so only the check of
    // its digits can refuse it. The 16-bit case also removes page 1, to leave the single picture
    // such a file has.
    const std::vector<Case> cases = {
        {"a record too short", [](json& j) { j["pages"][0]["appData"] = "0011"; },
         "pages[0].appData must be 32 hex digits: the page's 16-byte application data record"},
        {"a record not hex", [&](json& j) { j["pages"][1]["appData"] = std::string(31, '0') + "g"; },
         "pages[1].appData must be 32 hex digits: the page's 16-byte application data record"},
        {"a record not a string", [](json& j) { j["pages"][0]["appData"] = 7; },
         "pages[0].appData must be 32 hex digits: the page's 16-byte application data record"},
        {"a file and records", [&](json& j) { j["appData"] = "appdata.bin"; j["pages"][0]["appData"] = hex; },
         "appData names a file and pages hold appData records too; give the application data one way"},
        {"a page count of 0", [](json& j) { j["appData"] = "appdata.bin"; j["appDataPages"] = 0; },
         "appDataPages must be an integer from 1 to 65535"},
        {"a record for a 16-bit file",
         [&](json& j) { j["kind"] = "16-bit RGB (5-6-5)"; j["pages"].erase(1); j["pages"][0]["appData"] = hex; },
         "pages[0].appData is not read for a 16-bit RGB file: its one picture keeps the application data in the "
         "file appData names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, with 256 palette entries and two pages, so the edit is the
        // only difference between cases.
        json j = {{"width", 4}, {"height", 4}, {"palette", json::array()}, {"pages", json::array()}};
        for (int i = 0; i < 256; ++i) j["palette"].push_back({0, 0, 0});
        j["pages"].push_back({{"png", "a.png"}, {"width", 1}, {"height", 1}});
        j["pages"].push_back({{"png", "b.png"}, {"width", 1}, {"height", 1}});
        c.edit(j);
        sticonv::Manifest manifest;
        std::string error;
        EXPECT_FALSE(sticonv::read_manifest(j.dump(), &manifest, &error));
        EXPECT_EQ(error, c.error);
    }
}

// As a user runs it: the warning for a page without a record is one line
// on standard error, and the file is still written.
TEST(AppRecords, TheProgramWarnsOfAPageWithoutARecord) {
    const std::string folder = sticonv_test::test_folder();
    write_bytes(folder + "/SPRITE.STI", sprite(2, records({0, 1})));
    // ASSERT, because the steps below need the exported manifest.
    ASSERT_EQ(sticonv_test::run_sticonv({"export", folder + "/SPRITE.STI", folder + "/sprite"}, folder).exitCode, 0);
    json manifest = manifest_of(folder + "/sprite");
    // The new page borrows the PNG of page 1 and gives no width, height or appData.
    manifest["pages"].push_back({{"png", "page-00001.png"}, {"x", 4}});
    write_text(folder + "/sprite/sti.json", manifest.dump(2));
    const auto result = sticonv_test::run_sticonv({"import", folder + "/sprite", folder + "/SPRITE-NEW.STI"}, folder);
    EXPECT_EQ(result.exitCode, 0);
    // Equality with the whole of standard error shows that the warning is the only line printed.
    EXPECT_EQ(result.errors, "sticonv: " + folder +
                                 "/sprite/sti.json: pages[2] (page-00001.png) has no appData; its application data "
                                 "record is written as 16 zero bytes\n");
    EXPECT_EQ(app_data(read_bytes(folder + "/SPRITE-NEW.STI")), records({0, 1, SIZE_MAX}));
}

// Real files whose block is one record per page: reversing the pages in
// the manifest reverses the records.
TEST(AppRecords, RealFilesRecordsFollowReversedPages) {
    const std::vector<std::string> files = sti_test::corpus_files(STI_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no STI files in " << STI_CORPUS_DIR;
    const std::string folder = sticonv_test::test_folder();
    size_t checked = 0;
    for (const std::string& path : files) {
        const Bytes file = read_bytes(path);
        sticonv_test::StiContent content;
        std::string error;
        // Passes over files that cannot be read, files of one page, and blocks that are not
        // exactly 16 bytes a page, since export keeps those blocks in appdata.bin.
        if (!sticonv_test::read_content(file, &content, &error) || content.pages.size() < 2 ||
            content.appData.size() != 16 * content.pages.size())
            continue;
        const std::string name = sti_test::file_name(path);
        SCOPED_TRACE(name);
        const std::string dir = folder + "/" + name;
        Failure failure;
        ASSERT_TRUE(sticonv::export_folder(path, dir, false, &failure)) << failure.message;
        EXPECT_FALSE(fs::exists(dir + "/appdata.bin"));
        json manifest = manifest_of(dir);
        std::reverse(manifest["pages"].begin(), manifest["pages"].end());
        write_text(dir + "/sti.json", manifest.dump(2));
        Notes notes;
        const Bytes back = import_dir(dir, &notes);
        EXPECT_TRUE(notes.empty());
        Bytes reversed;
        // The test runs before the decrement, so for 3 pages the body sees i as 2, 1 and 0. A
        // condition of i >= 0 would never end, as size_t cannot go below zero.
        for (size_t i = content.pages.size(); i-- > 0;)
            reversed.insert(reversed.end(), content.appData.begin() + 16 * i, content.appData.begin() + 16 * (i + 1));
        EXPECT_EQ(app_data(back), reversed);
        ++checked;
    }
    // A corpus without any matching file still passes, so the printed count is what tells whether
    // anything was compared.
    std::cout << checked << " real files with a record per page\n";
}

}  // namespace
