// Saving through the built module and the host program's core, as the
// editor does: open a page, save it unchanged, painted or resized, and new
// documents made from PNG files by the save command.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "module_fixture.h"
#include "open_sequence.h"
#include "parsed_sti.h"
#include "run_host_program.h"
#include "save_sequence.h"
#include "sti_builder.h"

using sti_test::Bytes;
using sti_test::ExpectPageReplaced;
using sti_test::Parsed;
using sti_test::StiBuilder;

namespace {

// Five pages with application data; page 3 is empty, page 2 is 4 x 2 and
// uses a palette with entry 0's colour again at 12 and a repeated colour at
// 4 and 9.
struct FivePages {
    Bytes file;
    Bytes page2{9, 4, 12, 0, 1, 2, 3, 5};
    Bytes palette = sti_test::test_palette();

    FivePages() {
        StiBuilder b;
        memcpy(&palette[0], "\x0a\x14\x1e", 3);
        memcpy(&palette[3 * 12], "\x0a\x14\x1e", 3);
        memcpy(&palette[3 * 4], "\x32\x3c\x46", 3);
        memcpy(&palette[3 * 9], "\x32\x3c\x46", 3);
        b.palette = palette;
        b.addSub(3, 2, sti_test::etrle_encode(Bytes{1, 2, 3, 4, 5, 6}, 3, 2), 11, 12);
        b.addSub(2, 2, sti_test::etrle_encode(Bytes{7, 0, 0, 7}, 2, 2), 21, 22);
        b.addSub(4, 2, sti_test::etrle_encode(page2, 4, 2), 31, 32);
        b.addSub(0, 0, {}, 41, 42);
        b.addSub(3, 1, sti_test::etrle_encode(Bytes{200, 201, 202}, 3, 1), 51, 52);
        b.width = 640;
        b.height = 480;
        b.appData = {'A', 'P', 'P', 0, 7};
        file = b.build();
    }
};

class SaveTest : public ModuleTest {
protected:

    bool LogHas(const std::string& text) {
        std::string log = host.LogBytes();
        return log.find(text) != std::string::npos;
    }

    // Sets pixel (x, y) of the opened RGB document.
    void Paint(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        *host.document.Sample(0, y, x) = r;
        *host.document.Sample(1, y, x) = g;
        *host.document.Sample(2, y, x) = b;
    }

    FivePages five;
};

TEST_F(SaveTest, UnchangedPageKeepsTheWholeFile) {
    std::string input = WriteFile("five.sti", five.file);
    std::string error;
    ASSERT_EQ(RunEdit(host, input, dir + "/out.sti", "2", nullptr, &error), 0) << error;
    Bytes out = ReadBack(dir + "/out.sti");
    ExpectPageReplaced(five.file, out, 2, five.page2);
    EXPECT_TRUE(LogHas("WriteStart palette source=revertInfo unchanged=8/8\r\n"));
    EXPECT_TRUE(LogHas("bytes, write ok=1, pages=5\r\n"));
    EXPECT_EQ(host.LiveHandles(), 1);  // the revert handle, still the host's

    // The command line does the same.
    ASSERT_EQ(RunHostProgram({"--module", STI_MODULE_PATH, "edit", input, dir + "/cli.sti", "--page", "2"}), 0);
    EXPECT_EQ(ReadBack(dir + "/cli.sti"), out);
}

TEST_F(SaveTest, PaintedPixelsMapExactlyOrToTheNearestEntry) {
    std::string input = WriteFile("five.sti", five.file);
    std::string error;
    ASSERT_EQ(OpenStiFile(host, input, "2", &error), 0) << error;
    Paint(1, 0, 10, 20, 30);     // entry 0's colour, opaque: 12, the same colour
    Paint(0, 1, 50, 60, 70);     // the lowest entry with the colour: 4
    Paint(1, 1, 101, 155, 188);  // nearest: entry 100 (100, 155, 188)
    *host.document.Sample(3, 1, 3) = 0;  // transparent
    ASSERT_EQ(host.RunSave(dir + "/painted.sti", &error), 0) << error;
    ExpectPageReplaced(five.file, ReadBack(dir + "/painted.sti"), 2, Bytes{9, 12, 12, 0, 4, 100, 3, 0});
    EXPECT_TRUE(LogHas("WriteStart palette source=revertInfo unchanged=4/8\r\n"));
    // A second save of the same document starts from the same snapshot.
    ASSERT_EQ(host.RunSave(dir + "/again.sti", &error), 0) << error;
    EXPECT_EQ(ReadBack(dir + "/again.sti"), ReadBack(dir + "/painted.sti"));
}

// Page `page` of `file` as the editor shows it (every pixel its palette
// colour, index 0 transparent) on a canvas of width x height: cropped, or
// extended to the right and below with transparent pixels.
PngImage PageOnCanvas(const Parsed& in, uint32_t page, int width, int height) {
    const StiSubImage& e = in.image.subImages[page];
    Bytes indices = in.Page(page);
    PngImage png;
    png.width = width;
    png.height = height;
    png.channels = 4;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool old = x < e.width && y < e.height;
            uint8_t index = old ? indices[(size_t)y * e.width + x] : 0;
            const uint8_t* c = in.image.palette + 3 * index;
            png.samples.insert(png.samples.end(), {c[0], c[1], c[2], (uint8_t)(index != 0 ? 255 : 0)});
        }
    }
    return png;
}

// `out` is `in` with page `page` replaced by PageOnCanvas(in, page, ...):
// every other page, the palette, the application data, the header's size
// (unless it was a one-page file's page's own) and the page's offsets kept;
// every old pixel keeps its index, and the new ones are transparent.
void ExpectResizedPageKept(const Bytes& inBytes, const Bytes& outBytes, uint32_t page, uint16_t width,
                           uint16_t height) {
    Parsed in(inBytes), out(outBytes);
    ASSERT_TRUE(in.ok && out.ok);
    ASSERT_EQ(out.image.subImageCount, in.image.subImageCount);
    const StiSubImage &a = in.image.subImages[page], &b = out.image.subImages[page];
    bool headerFollows = in.image.subImageCount == 1 && in.image.width == a.width && in.image.height == a.height;
    EXPECT_EQ(out.image.width, headerFollows ? width : in.image.width);
    EXPECT_EQ(out.image.height, headerFollows ? height : in.image.height);
    EXPECT_EQ(out.AppData(), in.AppData());
    EXPECT_EQ(0, memcmp(out.image.palette, in.image.palette, 768));
    for (uint32_t i = 0; i < in.image.subImageCount; ++i) {
        const StiSubImage &x = in.image.subImages[i], &y = out.image.subImages[i];
        EXPECT_TRUE(x.preserved1 == y.preserved1 && x.preserved2 == y.preserved2) << "page " << i;
        if (i == page) continue;
        EXPECT_TRUE(x.width == y.width && x.height == y.height) << "page " << i;
        EXPECT_EQ(out.Stream(i), in.Stream(i)) << "page " << i;
    }
    ASSERT_TRUE(b.width == width && b.height == height);
    Bytes before = in.Page(page), after = out.Page(page);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t now = after[(size_t)y * width + x];
            if (x >= a.width || y >= a.height) {
                EXPECT_EQ(now, 0) << x << "," << y;
                continue;
            }
            ASSERT_EQ(now, before[(size_t)y * a.width + x]) << x << "," << y;
        }
    }
}

// An edit that changes the page's size keeps the rest of the file.
TEST_F(SaveTest, ResizedPageKeepsEveryOtherPage) {
    std::string input = WriteFile("five.sti", five.file);
    Parsed in(five.file);
    const int sizes[][2] = {{6, 3}, {2, 1}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size[0]);
        std::string error;
        ASSERT_TRUE(SavePng(dir + "/replacement.png", PageOnCanvas(in, 2, size[0], size[1]), &error)) << error;
        ASSERT_EQ(RunHostProgram({"--module", STI_MODULE_PATH, "edit", input, dir + "/resized.sti", "--page", "2",
                                  "--replace", dir + "/replacement.png"}),
                  0);
        ExpectResizedPageKept(five.file, ReadBack(dir + "/resized.sti"), 2, (uint16_t)size[0], (uint16_t)size[1]);
    }
}

// Every real multi-page file, its middle page extended by 3 columns and 2
// rows through the edit command.
TEST_F(SaveTest, RealFilesKeepEveryPageWhenAPageGrows) {
    std::vector<std::string> paths = sti_test::corpus_files(STI_CORPUS_DIR);
    if (paths.empty()) GTEST_SKIP() << "no corpus at " << STI_CORPUS_DIR;
    int edited = 0;
    for (const std::string& path : paths) {
        Bytes file = ReadBack(path);
        Parsed in(file);
        if (!in.ok || (in.image.flags & (STI_INDEXED | STI_ETRLE | STI_RGB)) != (STI_INDEXED | STI_ETRLE)) continue;
        uint32_t page = in.image.subImageCount / 2;
        while (page < in.image.subImageCount && in.image.subImages[page].width == 0) ++page;
        if (in.image.subImageCount < 2 || page == in.image.subImageCount) continue;
        SCOPED_TRACE(sti_test::file_name(path) + " page " + std::to_string(page));
        const StiSubImage& e = in.image.subImages[page];
        std::string error;
        ASSERT_TRUE(SavePng(dir + "/grown.png", PageOnCanvas(in, page, e.width + 3, e.height + 2), &error)) << error;
        ASSERT_EQ(RunHostProgram({"--module", STI_MODULE_PATH, "edit", path, dir + "/grown.sti", "--page",
                                  std::to_string(page), "--replace", dir + "/grown.png"}),
                  0);
        ExpectResizedPageKept(file, ReadBack(dir + "/grown.sti"), page, (uint16_t)(e.width + 3),
                              (uint16_t)(e.height + 2));
        ++edited;
    }
    EXPECT_GT(edited, 0);
}

TEST_F(SaveTest, SaveCommandBuildsEachKindOfDocument) {
    // 3 x 2: red, green, blue / red, transparent, grey.
    PngImage png;
    png.width = 3;
    png.height = 2;
    png.channels = 4;
    png.samples = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255, 9, 9, 9, 0, 128, 128, 128, 255};
    std::string error;
    ASSERT_TRUE(SavePng(dir + "/in.png", png, &error)) << error;
    // Indexed documents keep their colours exactly; rgb and gray go
    // through the median cut (checked exactly elsewhere): here each pixel
    // is opaque or not as its alpha says, and equal colours share an index.
    struct Case {
        const char* mode;
        const char* transparentIndex;
        bool exact;
    };
    const Case cases[] = {{"rgb", nullptr, false}, {"gray", nullptr, false}, {"indexed", nullptr, true},
                          {"indexed", "7", true}};
    const Bytes red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, grey{128, 128, 128};
    const Bytes colours[] = {red, green, blue, red, {}, grey};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + (c.transparentIndex ? c.transparentIndex : "-"));
        std::vector<std::string> arguments = {"--module", STI_MODULE_PATH, "save", dir + "/in.png", dir + "/out.sti",
                                              "--mode", c.mode};
        if (c.transparentIndex) arguments.insert(arguments.end(), {"--transparent-index", c.transparentIndex});
        ASSERT_EQ(RunHostProgram(arguments), 0);
        Parsed out(ReadBack(dir + "/out.sti"));
        ASSERT_TRUE(out.ok);
        ASSERT_EQ(out.image.subImageCount, 1u);
        Bytes page = out.Page(0);
        EXPECT_EQ(page[0], page[3]);
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(page[i] == 0, colours[i].empty()) << i;
            if (page[i] == 0) continue;
            Bytes colour(out.image.palette + 3 * page[i], out.image.palette + 3 * page[i] + 3);
            if (c.exact) {
                EXPECT_EQ(colour, colours[i]) << i;
            }
            if (std::string(c.mode) == "gray") {
                EXPECT_TRUE(colour[0] == colour[1] && colour[1] == colour[2]) << i;
            }
        }
    }
    // The transparent index traded places with entry 0: colours went to the
    // entries after it, 0 and 7 swapped, so red (entry 0 of the table) is 7.
    Parsed swapped(ReadBack(dir + "/out.sti"));
    EXPECT_EQ(swapped.Page(0)[0], 7);
}

TEST_F(SaveTest, SaveCommandRefusals) {
    PngImage many;
    many.width = 257;
    many.height = 1;
    many.channels = 3;
    for (int i = 0; i < 257; ++i) many.samples.insert(many.samples.end(), {(uint8_t)i, (uint8_t)(i >> 8), 1});
    std::string error;
    ASSERT_TRUE(SavePng(dir + "/many.png", many, &error)) << error;
    const std::string out = dir + "/refused.sti";
    EXPECT_EQ(RunHostProgram({"--module", STI_MODULE_PATH, "save", dir + "/many.png", out, "--mode", "indexed"}), 1);
    EXPECT_EQ(RunHostProgram({"--module", STI_MODULE_PATH, "save", dir + "/many.png", out, "--mode", "rgb"}), 0);
    EXPECT_EQ(RunHostProgram({"--module", STI_MODULE_PATH, "save", dir + "/many.png", out, "--mode", "cmyk"}), 2);
    EXPECT_EQ(RunHostProgram({"--module", STI_MODULE_PATH, "save", dir + "/many.png", out, "--transparent-index", "3"}),
              2);
    EXPECT_EQ(RunHostProgram({"--module", STI_MODULE_PATH, "save", dir + "/none.png", out}), 3);
    // A file that cannot be opened is the host's failure, as with open.
    EXPECT_EQ(RunHostProgram({"--module", STI_MODULE_PATH, "edit", dir + "/none.sti", out, "--page", "0"}), 3);
}

// The module writes beside the output, which a failed save leaves as it
// was: a save into the opened file that the module refuses keeps the file,
// and no partial file stays behind. A successful save in place replaces it.
// No file beside `path` under a name a save would have written it as.
bool NothingBeside(const std::string& path) {
    const std::filesystem::path output(path);
    for (const auto& entry : std::filesystem::directory_iterator(output.parent_path()))
        if (entry.path().filename().string().rfind(output.filename().string() + ".partial", 0) == 0) return false;
    return true;
}

TEST_F(SaveTest, AFailedSaveLeavesTheOutputAsItWas) {
    const std::string input = WriteFile("five.sti", five.file);
    std::string error;
    ASSERT_EQ(OpenStiFile(host, input, "2", &error), 0) << error;
    host.document.depth = 16;  // refused by the module
    int16_t failed = -1;
    EXPECT_EQ(host.RunSave(input, &error, &failed), errReportString);
    EXPECT_EQ(failed, selectorWriteStart);
    EXPECT_EQ(ReadBack(input), five.file);
    EXPECT_TRUE(NothingBeside(input));
    host.document.depth = 8;
    error.clear();
    ASSERT_EQ(host.RunSave(input, &error, &failed), 0) << error;
    ExpectPageReplaced(five.file, ReadBack(input), 2, five.page2);
    EXPECT_TRUE(NothingBeside(input));
    // An output that cannot be created is the host's failure.
    EXPECT_EQ(host.RunSave(dir + "/no/such/out.sti", &error, &failed), dskFulErr);
    EXPECT_EQ(failed, -1);
    EXPECT_EQ(RunHostProgram({"--module", STI_MODULE_PATH, "edit", input, dir + "/no/such/out.sti", "--page", "2"}),
              3);
    PngImage one;
    one.width = 1;
    one.height = 1;
    one.channels = 3;
    one.samples = {1, 2, 3};
    ASSERT_TRUE(SavePng(dir + "/one.png", one, &error)) << error;
    EXPECT_EQ(RunHostProgram({"--module", STI_MODULE_PATH, "save", dir + "/one.png", dir + "/no/such/out.sti"}), 3);
}

// Every page of every real file: opened and saved unchanged, the file
// keeps everything but the page's own stream, which decodes the same.
TEST_F(SaveTest, RealFilesSurviveAnUnchangedSave) {
    std::vector<std::string> paths = sti_test::corpus_files(STI_CORPUS_DIR);
    if (paths.empty()) GTEST_SKIP() << "no corpus at " << STI_CORPUS_DIR;
    int saved = 0;
    for (const std::string& path : paths) {
        std::string name = sti_test::file_name(path);
        Bytes file = ReadBack(path);
        Parsed in(file);
        if (!in.ok || (in.image.flags & (STI_INDEXED | STI_ETRLE | STI_RGB)) != (STI_INDEXED | STI_ETRLE)) continue;
        for (uint32_t page = 0; page < in.image.subImageCount; ++page) {
            const StiSubImage& e = in.image.subImages[page];
            if (e.width == 0 || e.height == 0) continue;
            SCOPED_TRACE(name + " page " + std::to_string(page));
            std::string error;
            std::string pageText = std::to_string(page);
            ASSERT_EQ(RunEdit(host, path, dir + "/real.sti", pageText.c_str(), nullptr, &error), 0)
                << error;
            ExpectPageReplaced(file, ReadBack(dir + "/real.sti"), page, in.Page(page));
            ++saved;
        }
    }
    EXPECT_GT(saved, 0);
}

}  // namespace
