// gif and sheet: the animation read back by an independent decoder (Pillow)
// frame by frame against the pages at their offsets, the sheet read back
// cell by cell, and what each refuses.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "page_png.h"
#include "sticonv_support.h"

namespace {

using sticonv::Failure;
using sticonv_test::Bytes;

struct Page {
    uint16_t width, height;
    int16_t x, y;
    Bytes indices;
};

// A ball rolling to the right and bouncing: pages of two sizes at offsets
// either side of 0, an empty page among them, index 0 (transparent) around
// and inside the ball. The README's pictures are made from this file.
const int kFrames = 8;

Page ball_frame(int k) {
    const uint16_t side = k % 2 == 0 ? 40 : 38;
    Page page{side, side, (int16_t)(-20 + 7 * k), (int16_t)(-20 - (k % 4 == 2 ? 6 : k % 2 * 3)), Bytes(side * side)};
    const double centre = (side - 1) / 2.0, spoke = k * 3.14159265 / 4;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double dx = x - centre, dy = y - centre, r = std::sqrt(dx * dx + dy * dy);
            const double along = dx * std::cos(spoke) + dy * std::sin(spoke);
            const double across = -dx * std::sin(spoke) + dy * std::cos(spoke);
            uint8_t index = 0;
            if (r < side / 2.0 - 1) index = (uint8_t)(40 + r * 4);           // shaded ball
            if (r < side / 2.0 - 4 && std::fabs(across) < 2.5 && along > -3) index = 200;  // the spoke
            if (r < 3) index = 0;                                              // a hole in the middle
            page.indices[(size_t)y * side + x] = index;
        }
    }
    return page;
}

std::vector<Page> ball_pages() {
    std::vector<Page> pages;
    for (int k = 0; k < kFrames; ++k) {
        pages.push_back(ball_frame(k));
        if (k == 1) pages.push_back({0, 0, 0, 0, {}});
    }
    return pages;
}

const std::vector<Page> kPages = ball_pages();

// Warm shades for the ball, a light spoke.
Bytes ball_palette() {
    Bytes p = sti_test::test_palette();
    for (int i = 40; i < 200; ++i) {
        p[3 * i] = (uint8_t)(250 - (i - 40) * 1.2);
        p[3 * i + 1] = (uint8_t)(170 - (i - 40) * 0.9);
        p[3 * i + 2] = (uint8_t)(40 + (i - 40) * 0.2);
    }
    p[600] = 250, p[601] = 250, p[602] = 235;
    return p;
}

std::string write_sprite(const std::string& folder) {
    sti_test::StiBuilder b;
    b.palette = ball_palette();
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
    "print(im.size[0], im.size[1], im.n_frames, im.info.get('loop', -1))\n"
    "for k in range(im.n_frames):\n"
    "    im.seek(k)\n"
    "    print(im.info.get('duration', -1), im.disposal_method, im.convert('RGBA').tobytes().hex())\n";

// What the Windows build says when its imaging component cannot write
// frame metadata (Wine's cannot): its frames are then the whole canvas.
std::string whole_canvas_warning(const std::string& gif) {
    return "sticonv: " + gif +
           ": the file has no timing or transparency (this system's imaging component cannot write GIF frame "
           "metadata): each frame is the whole canvas, shown at the viewer's own pace\n";
}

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
    const sticonv_test::ProgramResult r = sticonv_test::run_sticonv({"gif", sprite, gif, "--delay", "44"}, folder);
    ASSERT_EQ(r.exitCode, 0);
    // Frames at their offsets with timing and transparency, or (only on
    // the Windows build, where the component refuses frame metadata)
    // whole-canvas frames over entry 0's colour, and the line that says so.
    const bool wholeCanvas = sticonv_test::testing_windows_build() && r.errors == whole_canvas_warning(gif);
    if (!wholeCanvas) {
        EXPECT_EQ(r.errors, "");
    }
    sticonv_test::write_text(folder + "/read_gif.py", kReadGif);
    const std::string command =
        "'" + python() + "' '" + folder + "/read_gif.py' '" + gif + "' >'" + folder + "/frames.txt' 2>&1";
    ASSERT_EQ(system(command.c_str()), 0) << sticonv_test::read_text(folder + "/frames.txt");

    int left = 0, top = 0, right = 0, bottom = 0;
    for (const Page& p : kPages) {
        if (p.width == 0) continue;
        left = std::min(left, (int)p.x);
        top = std::min(top, (int)p.y);
        right = std::max(right, p.x + p.width);
        bottom = std::max(bottom, p.y + p.height);
    }
    const int width = right - left, height = bottom - top;
    std::istringstream frames(sticonv_test::read_text(folder + "/frames.txt"));
    int w = 0, h = 0, count = 0, loop = -1;
    frames >> w >> h >> count >> loop;
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_EQ(count, kFrames);
    EXPECT_EQ(loop, wholeCanvas ? -1 : 0);
    const Bytes palette = ball_palette();
    for (const Page& page : kPages) {
        if (page.width == 0) continue;
        SCOPED_TRACE("page at " + std::to_string(page.x) + ", " + std::to_string(page.y));
        int duration = 0, disposal = 0;
        std::string hex;
        frames >> duration >> disposal >> hex;
        EXPECT_EQ(duration, wholeCanvas ? -1 : 40);  // 44 ms in GIF's 10 ms steps
        EXPECT_EQ(disposal, wholeCanvas ? 0 : 2);    // restore to background
        const Bytes shown = from_hex(hex);
        ASSERT_EQ(shown.size(), (size_t)4 * width * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int px = x + left - page.x, py = y + top - page.y;
                const bool inside = px >= 0 && py >= 0 && px < page.width && py < page.height;
                const uint8_t index = inside ? page.indices[(size_t)py * page.width + px] : 0;
                const uint8_t* got = &shown[4 * ((size_t)y * width + x)];
                if (index == 0 && !wholeCanvas) {
                    ASSERT_EQ(got[3], 0) << "x " << x << ", y " << y;
                } else {
                    const Bytes want = {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2], 255};
                    ASSERT_EQ(Bytes(got, got + 4), want) << "x " << x << ", y " << y;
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
    } const cases[] = {{0, 3}, {1, 1}, {5, 5}, {99, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE("--columns " + std::to_string(c.columns));
        Failure failure;
        ASSERT_TRUE(sticonv::write_sheet(sprite, folder + "/sheet.png", c.columns, &failure)) << failure.message;
        const Bytes file = sticonv_test::read_bytes(folder + "/sheet.png");
        sticonv::PngImage png;
        std::string error;
        ASSERT_TRUE(sticonv::read_png(file.data(), file.size(), &png, &error)) << error;
        ASSERT_TRUE(png.indexed);
        EXPECT_EQ(png.palette, ball_palette());
        EXPECT_EQ(png.alpha, Bytes{0});
        const uint32_t cellWidth = 42, cellHeight = 42, rows = (kFrames + c.expectedColumns - 1) / c.expectedColumns;
        ASSERT_EQ(png.width, c.expectedColumns * cellWidth);
        ASSERT_EQ(png.height, rows * cellHeight);
        Bytes expected(png.samples.size(), 0);
        size_t cell = 0;
        for (const Page& page : kPages) {
            if (page.width == 0) continue;
            const size_t left = cell % c.expectedColumns * cellWidth + 1;
            const size_t top = cell / c.expectedColumns * cellHeight + 1;
            for (uint32_t y = 0; y < page.height; ++y)
                memcpy(&expected[(top + y) * png.width + left], &page.indices[(size_t)y * page.width], page.width);
            ++cell;
        }
        EXPECT_EQ(png.samples, expected);
    }
}

// A range past the last page, or more columns than pages, is shortened as
// it would have to be, and one line on standard error says what was used:
// the picture is the one the shortened request makes.
TEST(GifAndSheet, SayWhatTheyUsedInsteadOfWhatWasAsked) {
    const std::string folder = sticonv_test::test_folder();
    const std::string sprite = write_sprite(folder);
    const struct Case {
        std::vector<std::string> asked, fitting;
        std::string note;
    } cases[] = {
        {{"gif", sprite, folder + "/a", "--pages", "2-100"},
         {"gif", sprite, folder + "/b", "--pages", "2-8"},
         sprite + ": --pages 2-100 goes past the last page, 8; shown: pages 2 to 8"},
        {{"sheet", sprite, folder + "/a", "--columns", "20"},
         {"sheet", sprite, folder + "/b", "--columns", "8"},
         sprite + ": 8 pages to show, so 8 columns instead of --columns 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        sticonv_test::ProgramResult r = sticonv_test::run_sticonv(c.asked, folder);
        // The Windows build's line on whole-canvas frames, where it says one.
        const bool gif = c.asked[0] == "gif";
        const std::string warningA = gif ? whole_canvas_warning(folder + "/a") : "";
        const std::string warningB = gif ? whole_canvas_warning(folder + "/b") : "";
        EXPECT_EQ(r.exitCode, 0);
        if (r.errors.rfind(warningA, 0) == 0 && sticonv_test::testing_windows_build())
            r.errors.erase(0, warningA.size());
        EXPECT_EQ(r.errors, "sticonv: " + c.note + "\n");
        r = sticonv_test::run_sticonv(c.fitting, folder);
        EXPECT_EQ(r.exitCode, 0);
        if (r.errors == warningB && sticonv_test::testing_windows_build()) r.errors.clear();
        EXPECT_EQ(r.errors, "");
        EXPECT_FALSE(sticonv_test::read_bytes(folder + "/a").empty());
        EXPECT_EQ(sticonv_test::read_bytes(folder + "/a"), sticonv_test::read_bytes(folder + "/b"));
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
        {&sprite, 9, 12, false, sprite + " has 9 pages; there is no page 9"},
        {&sprite, 2, 2, false, sprite + ": no page from 2 to 2 has a size"},
        {&wide, 0, 65535, false,
         wide + ": the frames at their offsets need a canvas of 65537 x 1 pixels, larger than sticonv makes (30000 x "
                "30000)"},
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
