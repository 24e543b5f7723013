// gif and sheet: the animation read back by an independent decoder (Pillow)
// frame by frame against the pages at their offsets, the sheet read back
// cell by cell, and what each refuses.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "png_io.h"
#include "sticonv_support.h"

namespace {

using sticonv::Failure;
using sticonv_test::Bytes;

struct Page {
    uint16_t width, height;
    int16_t x, y;
    Bytes indices;
};

// Pages of several sizes at offsets either side of 0, an empty page among
// them, index 0 (transparent) inside and at the edges.
const std::vector<Page> kPages = {
    {3, 2, -2, -3, {1, 0, 2, 3, 4, 0}},
    {0, 0, 0, 0, {}},
    {4, 1, 5, 1, {0, 250, 251, 0}},
    {2, 3, 0, 0, {7, 8, 0, 9, 10, 11}},
};

std::string write_sprite(const std::string& folder) {
    sti_test::StiBuilder b;
    for (const Page& p : kPages)
        b.addSub(p.width, p.height, sti_test::etrle_encode(p.indices, p.width, p.height), (uint16_t)p.x,
                 (uint16_t)p.y);
    const std::string path = folder + "/sprite.sti";
    sticonv_test::write_bytes(path, b.build());
    return path;
}

// Pillow's reading of the GIF: the canvas, the frame count and the loop
// count, then per frame its delay, its disposal and the whole canvas as it
// shows that frame, in RGBA.
const char kReadGif[] =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1])\n"
    "print(im.size[0], im.size[1], im.n_frames, im.info.get('loop'))\n"
    "for k in range(im.n_frames):\n"
    "    im.seek(k)\n"
    "    print(im.info.get('duration'), im.disposal_method, im.convert('RGBA').tobytes().hex())\n";

std::string python() {
    const char* chosen = getenv("STI_PYTHON");
    return chosen != nullptr ? chosen : "/usr/bin/python3";
}

Bytes from_hex(const std::string& text) {
    Bytes bytes(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (uint8_t)std::stoi(text.substr(2 * i, 2), nullptr, 16);
    return bytes;
}

TEST(Gif, EveryFrameIsItsPageAtItsOffsets) {
    const std::string folder = sticonv_test::test_folder();
    const std::string sprite = write_sprite(folder), gif = folder + "/sprite.gif";
    ASSERT_EQ(sticonv_test::run_sticonv({"gif", sprite, gif, "--delay", "44"}, folder).exitCode, 0);
    sticonv_test::write_text(folder + "/read_gif.py", kReadGif);
    const std::string command =
        "'" + python() + "' '" + folder + "/read_gif.py' '" + gif + "' >'" + folder + "/frames.txt' 2>&1";
    ASSERT_EQ(system(command.c_str()), 0) << sticonv_test::read_text(folder + "/frames.txt");

    // The canvas spans x -2 to 9 and y -3 to 3.
    const int left = -2, top = -3, width = 11, height = 6;
    std::istringstream frames(sticonv_test::read_text(folder + "/frames.txt"));
    int w = 0, h = 0, count = 0, loop = -1;
    frames >> w >> h >> count >> loop;
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(loop, 0);
    const Bytes palette = sti_test::test_palette();
    for (const Page& page : kPages) {
        if (page.width == 0) continue;
        SCOPED_TRACE("page at " + std::to_string(page.x) + ", " + std::to_string(page.y));
        int duration = 0, disposal = 0;
        std::string hex;
        frames >> duration >> disposal >> hex;
        EXPECT_EQ(duration, 40);  // 44 ms in GIF's 10 ms steps
        EXPECT_EQ(disposal, 2);   // restore to background
        const Bytes shown = from_hex(hex);
        ASSERT_EQ(shown.size(), (size_t)4 * width * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int px = x + left - page.x, py = y + top - page.y;
                const bool inside = px >= 0 && py >= 0 && px < page.width && py < page.height;
                const uint8_t index = inside ? page.indices[(size_t)py * page.width + px] : 0;
                const uint8_t* got = &shown[4 * ((size_t)y * width + x)];
                if (index == 0) {
                    EXPECT_EQ(got[3], 0) << "x " << x << ", y " << y;
                } else {
                    const Bytes want = {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2], 255};
                    EXPECT_EQ(Bytes(got, got + 4), want) << "x " << x << ", y " << y;
                }
            }
        }
    }
}

TEST(Sheet, EveryCellHoldsItsPage) {
    const std::string folder = sticonv_test::test_folder();
    const std::string sprite = write_sprite(folder);
    struct Case {
        uint32_t columns;  // asked for; 0 for none
        uint32_t expectedColumns;
    } const cases[] = {{0, 2}, {1, 1}, {3, 3}, {9, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("--columns " + std::to_string(c.columns));
        Failure failure;
        ASSERT_TRUE(sticonv::write_sheet(sprite, folder + "/sheet.png", c.columns, &failure)) << failure.message;
        const Bytes file = sticonv_test::read_bytes(folder + "/sheet.png");
        sticonv::PngImage png;
        std::string error;
        ASSERT_TRUE(sticonv::read_png(file.data(), file.size(), &png, &error)) << error;
        ASSERT_TRUE(png.indexed);
        EXPECT_EQ(png.palette, sti_test::test_palette());
        EXPECT_EQ(png.alpha, Bytes{0});
        const uint32_t cellWidth = 6, cellHeight = 5, rows = (3 + c.expectedColumns - 1) / c.expectedColumns;
        ASSERT_EQ(png.width, c.expectedColumns * cellWidth);
        ASSERT_EQ(png.height, rows * cellHeight);
        Bytes expected(png.samples.size(), 0);
        size_t cell = 0;
        for (const Page& page : kPages) {
            if (page.width == 0) continue;
            const size_t left = cell % c.expectedColumns * cellWidth + 1, top = cell / c.expectedColumns * cellHeight + 1;
            for (uint32_t y = 0; y < page.height; ++y)
                memcpy(&expected[(top + y) * png.width + left], &page.indices[(size_t)y * page.width], page.width);
            ++cell;
        }
        EXPECT_EQ(png.samples, expected);
    }
}

TEST(GifAndSheet, RefuseWhatTheyCannotShow) {
    const std::string folder = sticonv_test::test_folder();
    const std::string sprite = write_sprite(folder), rgb = folder + "/rgb.sti", wide = folder + "/wide.sti";
    sticonv_test::write_bytes(rgb, sti_test::StiBuilder::rgb(1, 1, {0xF800}).build());
    sti_test::StiBuilder b;
    b.addSub(2, 1, sti_test::etrle_encode(Bytes{1, 1}, 2, 1), 0x8000, 0);  // x -32768
    b.addSub(2, 1, sti_test::etrle_encode(Bytes{1, 1}, 2, 1), 0x7FFF, 0);  // x 32767: the canvas needs 65537
    sticonv_test::write_bytes(wide, b.build());
    struct Case {
        const std::string* path;
        uint32_t first, last;
        bool sheet;
        std::string message;
    } const cases[] = {
        {&rgb, 0, 65535, false,
         rgb + ": a 16-bit RGB file has no palette to show it with; export gives its picture as PNG"},
        {&rgb, 0, 65535, true,
         rgb + ": a 16-bit RGB file has no palette to show it with; export gives its picture as PNG"},
        {&sprite, 4, 9, false, sprite + " has 4 pages; there is no page 4"},
        {&sprite, 1, 1, false, sprite + ": no page from 1 to 1 has a size"},
        {&wide, 0, 65535, false,
         wide + ": the frames at their offsets need a canvas of 65537 x 1 pixels; a GIF holds at most 65535 x 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Failure failure;
        sticonv::GifOptions options;
        options.firstPage = c.first;
        options.lastPage = c.last;
        const bool ok = c.sheet ? sticonv::write_sheet(*c.path, folder + "/out", 0, &failure)
                                : sticonv::write_gif(*c.path, folder + "/out", options, &failure);
        EXPECT_FALSE(ok);
        EXPECT_EQ(failure.code, sticonv::kExitRefused);
        EXPECT_EQ(failure.message, c.message);
        EXPECT_FALSE(std::filesystem::exists(folder + "/out"));
    }
}

}  // namespace
