// Application data of one record per page saved after layers were added,
// removed and moved: each record goes with its layer; a block kept whole
// stays as it is, and GIMP's messages say what the save could not match.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "report.h"

namespace gimp_test {
namespace {

using namespace gimp_session;

// The records of the pages `order` names, in that order; -1 for 16 zero
// bytes.
Bytes records(const std::vector<int>& order) {
    const Bytes all = record_block(3);
    Bytes block;
    for (int i : order) {
        if (i < 0)
            block.insert(block.end(), 16, 0);
        else
            block.insert(block.end(), all.begin() + 16 * i, all.begin() + 16 * (i + 1));
    }
    return block;
}

std::vector<int> widths(const Parsed& file) {
    std::vector<int> out;
    for (uint32_t i = 0; i < file.pages(); ++i) out.push_back(file.width(i));
    return out;
}

bool said(const std::string& message) { return Report::get().text().find(message) != std::string::npos; }

const char kNoRecord[] = "Layer \"New frame\" has no application data record; it is saved as 16 zero bytes.";

TEST(GimpAppRecords, EachLayerSavesItsOwnRecordInLayerOrder) {
    struct Case {
        const char* name;
        std::vector<int> widths;  // the fixture's pages are 3, 4 and 5 wide; the new layer 2
        std::vector<int> records;
    };
    const std::vector<Case> cases = {
        {kRecordsAdded, {3, 4, 5, 2}, {0, 1, 2, -1}},
        {kRecordsRemoved, {3, 5}, {0, 2}},
        {kRecordsMoved, {4, 5, 3}, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Report::get().one(c.name, "save"), (Fields{"ok"}));
        Parsed saved(saved_path(c.name));
        ASSERT_TRUE(saved.ok) << saved.error;
        EXPECT_EQ(widths(saved), c.widths);
        EXPECT_EQ(saved.appData(), records(c.records));
    }
    // Only the added layer lacks a record, and the message names it once.
    const std::string& text = Report::get().text();
    const size_t first = text.find(kNoRecord);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(text.find(kNoRecord, first + 1), std::string::npos);
    EXPECT_FALSE(said("Page 0 (replace)\" has no application data record"));
}

TEST(GimpAppRecords, AWholeBlockStaysAndTheSaveSaysThePagesChanged) {
    EXPECT_EQ(Report::get().one(kWholeAdded, "save"), (Fields{"ok"}));
    Parsed before(fixture_path(kSprite)), after(saved_path(kWholeAdded));
    ASSERT_TRUE(after.ok) << after.error;
    EXPECT_EQ(after.pages(), before.pages() + 1);
    EXPECT_EQ(after.appData(), before.appData());
    EXPECT_TRUE(said("The application data was opened with 6 pages and is saved with 7 layers; it is kept as it "
                     "is, and may no longer match the pages."));
    // An unchanged save of the same file says nothing of it.
    EXPECT_FALSE(said("opened with 6 pages and is saved with 6 layers"));
}

// Layers that carry their records saved from an image without the
// per-page marker (copied into a new image, or the marker removed): the
// records are saved in layer order, and the save says so. The fixture,
// and every real file of a record per page under the game's name.
TEST(GimpAppRecords, LayersRecordsAreSavedWithoutTheImagesMarker) {
    struct Case {
        std::string report, saved, original;
    };
    std::vector<Case> cases;
    for (const std::string name : {kUnmarkedCopy, kUnmarkedDetach}) {
        cases.push_back({name, name, fixture_path(kRecords)});
        for (const std::string& path : sti_test::corpus_files(STI_CORPUS_DIR)) {
            Parsed real(path);
            if (!real.ok || real.pages() < 2 || real.appData().size() != 16 * real.pages()) continue;
            const std::string game = game_name(sti_test::file_name(path));
            cases.push_back({name + "/" + game, name + "-" + game, path});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        EXPECT_EQ(Report::get().one(c.report, "save"), (Fields{"ok"}));
        Parsed before(c.original), after(saved_path(c.saved));
        ASSERT_TRUE(after.ok) << after.error;
        ASSERT_EQ(after.pages(), before.pages());
        for (uint32_t i = 0; i < before.pages(); ++i) EXPECT_EQ(after.indices(i), before.indices(i));
        EXPECT_EQ(after.appData(), before.appData());
    }
    EXPECT_TRUE(said("The image keeps no application data of its own; its layers' records are saved as the file's "
                     "application data, one for each page."));
    // Every copied layer kept its record: none was saved as zeros.
    EXPECT_FALSE(said("copy\" has no application data record"));
}

// A layer with a record copied into an image that keeps its block whole,
// or into a 16-bit picture: the image's block is saved as it is, and the
// save names the layer whose record it leaves out.
TEST(GimpAppRecords, ARecordTheImageCannotHoldIsNamed) {
    struct Case {
        const char* name;
        const char* original;
        const char* why;
    };
    const Case cases[] = {
        {kPastedOnWhole, kSprite, "the image keeps its application data as one block"},
        {kPastedOnRgb16, kRgb16, "a 16-bit file holds one picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Report::get().one(c.name, "save"), (Fields{"ok"}));
        Parsed before(fixture_path(c.original)), after(saved_path(c.name));
        ASSERT_TRUE(after.ok) << after.error;
        EXPECT_EQ(after.appData(), before.appData());
        EXPECT_TRUE(said(std::string("Layer \"Page 0 (replace) copy\" has an application data record that is not "
                                     "saved: ") + c.why + "."));
    }
}

// Real files with page 0 raised to the top: the pages follow in the new
// order, and so do the records of a block of one record per page; any
// other block stays as it was, and nothing is said of either.
TEST(GimpAppRecords, RealFilesRecordsFollowARaisedLayer) {
    const std::vector<std::string> files = sti_test::corpus_files(STI_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no corpus at " << STI_CORPUS_DIR;
    int moved = 0, perPage = 0;
    for (const std::string& path : files) {
        const std::string name = sti_test::file_name(path);
        if (Report::get().all(kRaised + name, "save").empty()) continue;
        SCOPED_TRACE(name);
        EXPECT_EQ(Report::get().one(kRaised + name, "save"), (Fields{"ok"}));
        Parsed before(path), after(saved_path(kRaisedFile + name));
        ASSERT_TRUE(after.ok) << after.error;
        const uint32_t pages = before.pages();
        ASSERT_EQ(after.pages(), pages);
        for (uint32_t i = 0; i < pages; ++i) EXPECT_EQ(after.indices(i), before.indices((i + 1) % pages));
        Bytes expected = before.appData();
        if (expected.size() == 16 * pages) {
            std::rotate(expected.begin(), expected.begin() + 16, expected.end());
            ++perPage;
        }
        EXPECT_EQ(after.appData(), expected);
        ++moved;
    }
    EXPECT_GT(moved, 0);
    std::cout << moved << " real files saved with page 0 on top, " << perPage << " with a record per page\n";
    // The one page-count warning of the run is the sprite's (above).
    const std::string& text = Report::get().text();
    const size_t first = text.find("may no longer match the pages");
    EXPECT_EQ(text.find("may no longer match the pages", first + 1), std::string::npos);
}

}  // namespace
}  // namespace gimp_test
