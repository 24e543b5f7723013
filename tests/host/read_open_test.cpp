// Opening files through the built module as the editor does: the document
// it describes and fills, the page taken from the environment, the revert
// handle it leaves, and the stihost open command end to end.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "module_fixture.h"
#include "open_sequence.h"
#include "run_host_program.h"
#include "sti_builder.h"

using sti_test::Bytes;
using sti_test::StiBuilder;

namespace {

// One page's size and its palette indices, row by row from the top, width * height of them. Tests
// build a file from these and then compare the opened document with the same values.
struct Page {
    uint16_t width, height;
    Bytes indices;
};

// Page 0 is 4 x 3, page 1 is empty, page 2 is 2 x 5.
std::vector<Page> ThreePages() {
    // Index 0 is the transparent one, so page 0 mixes both kinds: i = 0, 5 and 10 give 0 and the
    // others 10 + i, making row 0 equal to 0, 11, 12, 13. Page 2 holds 200 to 209 and has no
    // transparent pixel, which the PNG test below relies on.
    std::vector<Page> pages(3);
    pages[0] = {4, 3, Bytes(12)};
    for (int i = 0; i < 12; ++i) pages[0].indices[i] = (uint8_t)(i % 5 == 0 ? 0 : 10 + i);
    pages[1] = {0, 0, {}};
    pages[2] = {2, 5, Bytes(10)};
    for (int i = 0; i < 10; ++i) pages[2].indices[i] = (uint8_t)(200 + i);
    return pages;
}

// Pages are numbered in the order they are added. The two application data bytes are what the log
// later shows as app=2.
Bytes Build(const std::vector<Page>& pages) {
    StiBuilder b;
    for (const Page& p : pages) b.addPage(p.width, p.height, p.indices);
    b.appData = {'A', 'P'};
    return b.build();
}

// The document holds the page's palette colours and an opaque fourth plane.
void ExpectDocument(const Document& d, const Page& page) {
    // A failed ASSERT leaves only this helper, not the calling test. The size checks come before
    // the sample loop because its offsets assume four samples per pixel of this very page.
    ASSERT_EQ(d.mode, plugInModeRGBColor);
    ASSERT_EQ(d.depth, 8);
    ASSERT_EQ(d.planes, 4);
    ASSERT_EQ(d.width, page.width);
    ASSERT_EQ(d.height, page.height);
    EXPECT_EQ(d.transparencyPlane, 3);
    EXPECT_EQ(d.hRes, 0x00480000);
    Bytes palette = sti_test::test_palette();
    Bytes samples = d.Interleaved();
    for (size_t i = 0; i < page.indices.size(); ++i) {
        // The palette has three bytes per entry: index 11 starts at byte 33. The fourth sample is
        // not from the palette but 0 for index 0 and 255 for the rest.
        const uint8_t* colour = &palette[3 * page.indices[i]];
        EXPECT_EQ(samples[4 * i], colour[0]) << i;
        EXPECT_EQ(samples[4 * i + 1], colour[1]) << i;
        EXPECT_EQ(samples[4 * i + 2], colour[2]) << i;
        EXPECT_EQ(samples[4 * i + 3], page.indices[i] != 0 ? 255 : 0) << i;
    }
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start) {
    // A line shorter than `start` is compared as it is and simply does not match.
    for (const std::string& l : lines)
        if (l.compare(0, start.size(), start) == 0) return true;
    return false;
}

}  // namespace

// GoogleTest makes a new fixture object for each test, so faults set on the host in one test do
// not reach the next.
class ReadOpenTest : public ModuleTest {};

TEST_F(ReadOpenTest, OpensTheChosenPageOfAMultiPageFile) {
    std::vector<Page> pages = ThreePages();
    std::string path = WriteFile("three.sti", Build(pages));
    // Both pages are opened on the same host, one after the other. Page 1 is left out because it
    // is empty and has its own test.
    for (int page : {0, 2}) {
        SCOPED_TRACE(page);
        std::string error;
        ASSERT_EQ(OpenStiFile(host, path, std::to_string(page).c_str(), &error), noErr) << error;
        ExpectDocument(host.document, pages[page]);
        std::vector<std::string> lines = host.NewLogLines();
        char line[80];
        // For page 2 this gives "ReadStart 2x5 flags=00000028 sub=3 page=2 app=2".
        snprintf(line, sizeof line, "ReadStart %dx%d flags=00000028 sub=3 page=%d app=2", pages[page].width,
                 pages[page].height, page);
        EXPECT_TRUE(HasLine(lines, line)) << line;
        EXPECT_TRUE(HasLine(lines, "ReadContinue done -> 0"));
        // The revert snapshot stays with the document, the State is gone.
        ASSERT_NE(host.record.revertInfo, nullptr);
        // The count is also one on the second pass, so the first document's snapshot must not
        // linger after the next open.
        EXPECT_EQ(host.LiveHandles(), 1);
        EXPECT_EQ(host.slot, 0);
    }
}

TEST_F(ReadOpenTest, EmptyPageFromTheEnvironmentFallsBackToTheFirst) {
    std::vector<Page> pages = ThreePages();
    std::string path = WriteFile("three.sti", Build(pages));
    std::string error;
    // Page 1 is 0 x 0; asking for it is no error, and page 0 is what arrives.
    ASSERT_EQ(OpenStiFile(host, path, "1", &error), noErr) << error;
    ExpectDocument(host.document, pages[0]);
}

TEST_F(ReadOpenTest, SinglePageAndUncompressedFilesNeedNoChoice) {
    std::vector<Page> one = {{3, 2, Bytes{1, 2, 3, 0, 5, 6}}};
    std::string path = WriteFile("one.sti", Build(one));
    std::string error;
    ASSERT_EQ(OpenStiFile(host, path, nullptr, &error), noErr) << error;
    ExpectDocument(host.document, one[0]);

    // The last index is 0, so transparency is checked for the uncompressed form too.
    Page flat = {5, 2, Bytes{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}};
    path = WriteFile("flat.sti", StiBuilder::uncompressed(5, 2, flat.indices).build());
    ASSERT_EQ(OpenStiFile(host, path, nullptr, &error), noErr) << error;
    ExpectDocument(host.document, flat);
    EXPECT_TRUE(HasLine(host.NewLogLines(), "ReadStart 5x2 flags=00000008 sub=0 page=0 app=0"));
}

TEST_F(ReadOpenTest, SnapshotOfAnOpenedPage) {
    // One 32 x 16 page of 300 stream bytes: a record of 812 + 512 + 16 + 300
    // + the header's 64.
    Bytes stream;
    for (int y = 0; y < 16; ++y) {
        // Each row is a count byte, the run and a closing 0: 12 rows of 19 bytes and 4 of 18 make
        // 228 + 72 = 300. The runs stop short of the 32 columns, and the page must still open.
        int run = y < 12 ? 17 : 16;
        stream.push_back((uint8_t)run);
        for (int x = 0; x < run; ++x) stream.push_back((uint8_t)(1 + x));
        stream.push_back(0);
    }
    StiBuilder b;
    b.addSub(32, 16, stream);
    std::string error;
    ASSERT_EQ(OpenStiFile(host, WriteFile("page.sti", b.build()), nullptr, &error), noErr) << error;
    ASSERT_NE(host.record.revertInfo, nullptr);
    EXPECT_EQ(host.HandleSize(host.record.revertInfo), 1704);
    // The host's handle is viewed as its own block, to reach the bytes and the lock count. The
    // count must be back at 0 once the open has finished.
    const HostHandleBlock* block = (const HostHandleBlock*)host.record.revertInfo;
    EXPECT_EQ(memcmp(block->bytes, "STRV", 4), 0);
    EXPECT_EQ(block->lockCount, 0);
}

TEST_F(ReadOpenTest, ProgressAndAFailingExchange) {
    std::vector<Page> one = {{2, 3, Bytes{1, 2, 3, 4, 5, 6}}};
    std::string path = WriteFile("one.sti", Build(one));
    std::string error;
    ASSERT_EQ(OpenStiFile(host, path, nullptr, &error), noErr) << error;
    // One step per row of each plane: 4 planes * 3 rows = 12.
    ASSERT_EQ(host.progress.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(host.progress[i].done, i + 1);
        EXPECT_EQ(host.progress[i].total, 12);
    }

    host.ResetRecord();
    host.progress.clear();
    host.NewLogLines();
    host.faults.advanceFailCall = 4;  // plane 1, row 0
    host.faults.advanceFailCode = -5;
    // The host's own code comes back unchanged.
    EXPECT_EQ(OpenStiFile(host, path, nullptr, &error), -5);
    EXPECT_EQ(host.advanceCalls, 4);
    // The fourth row is counted although its exchange failed, so progress does not wait for a
    // successful result.
    ASSERT_EQ(host.progress.size(), 4u);
    EXPECT_EQ(host.progress.back().done, 4);
    std::vector<std::string> lines = host.NewLogLines();
    EXPECT_TRUE(HasLine(lines, "ReadContinue done -> -5"));
    // A failure that came from the host is passed on without an error line of the module's own.
    EXPECT_FALSE(HasLineStarting(lines, "ERROR"));
    EXPECT_EQ(host.slot, 0);
}

TEST_F(ReadOpenTest, BrokenFileReportsTheCodecsMessage) {
    StiBuilder b;
    // 0x82 skips two transparent pixels, 0x02 copies 7 and 8, and 0x00 ends the row: row 0 is
    // complete at 2 + 2 = 4 pixels, row 1 is absent.
    b.addSub(4, 2, {0x82, 0x02, 0x07, 0x08, 0x00});  // ends before the last row
    std::string error;
    EXPECT_EQ(OpenStiFile(host, WriteFile("broken.sti", b.build()), nullptr, &error), errReportString);
    EXPECT_EQ(error, "STI ETRLE stream ended before the last row.");
    EXPECT_EQ(host.ErrorMessage(), error);
    EXPECT_TRUE(HasLine(host.NewLogLines(), "ERROR -30501: STI ETRLE stream ended before the last row."));
    // A failed open must leave no snapshot behind.
    EXPECT_EQ(host.record.revertInfo, nullptr);
    EXPECT_EQ(host.slot, 0);
}

TEST_F(ReadOpenTest, OverSizeFileIsRefused) {
    std::string path = dir + "/huge.sti";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite("STCI", 1, 4, f), 4u);
    ASSERT_EQ(fseek(f, 536870912L, SEEK_SET), 0);
    ASSERT_EQ(fputc(0, f), 0);
    fclose(f);
    std::string error;
    ASSERT_TRUE(host.OpenInput(path, &error)) << error;
    EXPECT_EQ(host.Call(selectorReadPrepare), noErr);
    EXPECT_EQ(host.Call(selectorReadStart), errReportString);
    EXPECT_EQ(host.ErrorMessage(), "the STI file is 536,870,913 bytes; files up to 512 MiB open");
    host.CloseFile();
    remove(path.c_str());
}

#ifndef _WIN32
TEST_F(ReadOpenTest, WithoutAPageTheDialogCannotBeShownNatively) {
    std::string path = WriteFile("three.sti", Build(ThreePages()));
    std::string error;
    EXPECT_EQ(OpenStiFile(host, path, nullptr, &error), userCanceledErr);
    EXPECT_NE(error.find("--page"), std::string::npos) << error;
    EXPECT_EQ(host.ErrorMessage(), "");
    std::vector<std::string> lines = host.NewLogLines();
    EXPECT_FALSE(HasLineStarting(lines, "ERROR"));
    EXPECT_FALSE(HasLineStarting(lines, "ReadStart"));
    EXPECT_EQ(host.record.revertInfo, nullptr);
}
#endif

TEST_F(ReadOpenTest, StihostOpenWritesThePageAsPng) {
    std::vector<Page> pages = ThreePages();
    std::string input = WriteFile("three.sti", Build(pages));
    std::string output = dir + "/page2.png";
    ASSERT_EQ(RunHostProgram({"--module", STI_MODULE_PATH, "open", input, "-o", output, "--page", "2"}), 0);
    PngImage png;
    std::string error;
    ASSERT_TRUE(LoadPng(output, &png, &error)) << error;
    ASSERT_EQ(png.width, 2);
    ASSERT_EQ(png.height, 5);
    ASSERT_EQ(png.channels, 4);
    Bytes palette = sti_test::test_palette();
    // All ten indices of page 2 are nonzero, so alpha is 255 throughout.
    for (size_t i = 0; i < 10; ++i) {
        const uint8_t* colour = &palette[3 * pages[2].indices[i]];
        EXPECT_EQ(Bytes(png.samples.begin() + 4 * i, png.samples.begin() + 4 * i + 4),
                  (Bytes{colour[0], colour[1], colour[2], 255}))
            << i;
    }
    // A file that does not exist, and a bad command line.
    EXPECT_EQ(RunHostProgram({"--module", STI_MODULE_PATH, "open", dir + "/none.sti", "-o", output}), 3);
    // Without -o the command line is incomplete, which exits with 2, unlike the 3 for an input
    // that cannot be opened.
    EXPECT_EQ(RunHostProgram({"--module", STI_MODULE_PATH, "open", input}), 2);
#ifndef _WIN32
    // No dialog can be shown here: the command line must name the page.
    EXPECT_EQ(RunHostProgram({"--module", STI_MODULE_PATH, "open", input, "-o", output}), 2);
#endif
}
