// Canvas resizes through the built module, as the editor saves them: the
// opened page is found where the resize put it, keeps every old pixel's
// index (where black repeats at several entries, as in many of the game's
// palettes) and moves its offsets so that every pixel stays where it was
// in the game. A page that cannot be found is mapped by colour in place.
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "module_fixture.h"
#include "open_sequence.h"
#include "parsed_sti.h"
#include "png_files.h"
#include "run_host_program.h"
#include "sti_builder.h"

using sti_test::Bytes;
using sti_test::Parsed;
using sti_test::StiBuilder;

namespace {

const uint8_t kRed = 5, kBlackA = 239, kBlackB = 240, kNew = 77;
const int kWidth = 6, kHeight = 5;
const int16_t kOffsetX = -20, kOffsetY = -40;

// A sprite frame with a transparent border; its opaque box is 3 x 3 at (1, 1).
const Bytes kPage = {0, 0,       0,       0,       0, 0,  //
                     0, kBlackA, kBlackB, kRed,    0, 0,  //
                     0, kRed,    kBlackB, kRed,    0, 0,  //
                     0, kRed,    kRed,    kBlackA, 0, 0,  //
                     0, 0,       0,       0,       0, 0};

// Entry 0 is black, and so are 239 and 240; 5 is red, 77 green.
Bytes Palette() {
    Bytes palette = sti_test::test_palette();
    for (int entry : {0, (int)kBlackA, (int)kBlackB}) memset(&palette[3 * entry], 0, 3);
    memcpy(&palette[3 * kRed], "\xC8\x00\x00", 3);
    memcpy(&palette[3 * kNew], "\x00\xC8\x00", 3);
    return palette;
}

// Two pages (the edited one first) and a header of the first page's size.
Bytes Sprite(const Bytes& page, int width, int height, int16_t x, int16_t y) {
    StiBuilder b;
    b.palette = Palette();
    b.width = (uint16_t)width;
    b.height = (uint16_t)height;
    b.addSub((uint16_t)width, (uint16_t)height, sti_test::etrle_encode(page, width, height), (uint16_t)x,
             (uint16_t)y);
    b.addSub(2, 1, sti_test::etrle_encode(Bytes{kRed, 0}, 2, 1), 5, 6);
    return b.build();
}

// The positions a resize by d can give the old page on one axis.
std::vector<int> AxisPositions(int d) {
    std::vector<int> all = {0, d, d >= 0 ? d / 2 : -((-d + 1) / 2), d >= 0 ? (d + 1) / 2 : -(-d / 2)}, once;
    for (int p : all)
        if (std::find(once.begin(), once.end(), p) == once.end()) once.push_back(p);
    return once;
}

struct Expected {
    Bytes indices;
    int16_t x, y;      // the page's offsets
    std::string line;  // a log line the save wrote
};

class ResizeTest : public ModuleTest {
protected:
    const Bytes palette = Palette();

    // Opens page 0 of `file`, lays out the document as `paint` says (the
    // colour and alpha of each pixel; alpha -1: no transparency plane) and
    // saves; checks the written page, its offsets, the other page and the
    // header, and that the log has the expected line.
    void SaveResized(const Bytes& file, int width, int height, bool flattened,
                     const std::function<void(int x, int y, uint8_t* rgb, uint8_t* alpha)>& paint,
                     const Expected& expected) {
        std::string error;
        ASSERT_EQ(OpenStiFile(host, WriteFile("SPRITE.STI", file), "0", &error), 0) << error;
        const int planes = flattened ? 3 : 4;
        ASSERT_TRUE(host.document.Reset(plugInModeRGBColor, 8, planes, width, height));
        host.document.transparencyPlane = flattened ? -1 : 3;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t rgb[3] = {0, 0, 0}, alpha = 0;
                paint(x, y, rgb, &alpha);
                for (int p = 0; p < 3; ++p) *host.document.Sample(p, y, x) = rgb[p];
                if (!flattened) *host.document.Sample(3, y, x) = alpha;
            }
        ASSERT_EQ(host.RunSave(dir + "/resized.sti", &error), 0) << error;
        Parsed in(file), out(ReadBack(dir + "/resized.sti"));
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.Page(0), expected.indices);
        const StiSubImage& page = out.image.subImages[0];
        EXPECT_TRUE(page.width == width && page.height == height);
        EXPECT_EQ((int16_t)page.preserved1, expected.x);
        EXPECT_EQ((int16_t)page.preserved2, expected.y);
        EXPECT_EQ(out.Stream(1), in.Stream(1));
        // Two pages: the header keeps its size, though it had the page's.
        EXPECT_TRUE(out.image.width == in.image.width && out.image.height == in.image.height);
        const std::string log = host.LogBytes();
        EXPECT_NE(log.find(expected.line + "\r\n"), std::string::npos) << log;
    }

    // The old page drawn at (dx, dy) on a width x height canvas, as the
    // editor shows it; elsewhere `fill` (transparent, or an opaque colour).
    void PaintPlaced(const Bytes& old, int oldWidth, int oldHeight, int dx, int dy, int x, int y, uint8_t* rgb,
                     uint8_t* alpha, const uint8_t* fill) const {
        PaintPlacedIn(palette.data(), old, oldWidth, oldHeight, dx, dy, x, y, rgb, alpha, fill);
    }

    static void PaintPlacedIn(const uint8_t* palette, const Bytes& old, int oldWidth, int oldHeight, int dx, int dy,
                              int x, int y, uint8_t* rgb, uint8_t* alpha, const uint8_t* fill) {
        const int ox = x - dx, oy = y - dy;
        const bool inside = ox >= 0 && oy >= 0 && ox < oldWidth && oy < oldHeight;
        if (!inside) {
            if (fill != nullptr) memcpy(rgb, fill, 3);
            *alpha = fill != nullptr ? 255 : 0;
            return;
        }
        const uint8_t index = old[(size_t)(oy * oldWidth + ox)];
        memcpy(rgb, &palette[3 * index], 3);
        *alpha = index != 0 ? 255 : 0;
    }

    // The document a transparent canvas of width x height shows with the
    // old page drawn at (dx, dy): RGBA per pixel.
    static Bytes Canvas(const uint8_t* palette, const Bytes& old, int oldWidth, int oldHeight, int width, int height,
                        int dx, int dy) {
        Bytes pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t rgb[3] = {0, 0, 0}, alpha = 0;
                PaintPlacedIn(palette, old, oldWidth, oldHeight, dx, dy, x, y, rgb, &alpha, nullptr);
                if (alpha == 0) memset(rgb, 0, 3);  // transparent is transparent, whatever its colour
                pixels.insert(pixels.end(), {rgb[0], rgb[1], rgb[2], alpha});
            }
        return pixels;
    }
};

// The old page at (dx, dy) in a width x height document; new pixels 0.
Bytes PlacedIndices(int width, int height, int dx, int dy) {
    Bytes indices((size_t)width * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int ox = x - dx, oy = y - dy;
            if (ox >= 0 && oy >= 0 && ox < kWidth && oy < kHeight)
                indices[(size_t)(y * width + x)] = kPage[(size_t)(oy * kWidth + ox)];
        }
    return indices;
}

std::string FoundLine(int dx, int dy) {
    std::string at = "WriteStart page found at (" + std::to_string(dx) + ", " + std::to_string(dy) + ")";
    if (dx == 0 && dy == 0) return at + " in the resized document";
    return at + " in the resized document; offsets moved by (" + std::to_string(-dx) + ", " + std::to_string(-dy) +
           ")";
}

// Grown by 1 and 2 and cropped by 1 and 2 on each axis, at every position
// such a resize can give (odd sizes cover the rounding of the centre).
TEST_F(ResizeTest, EveryPlacementOfAGrowthOrCropIsFoundAndKeepsThePageInPlace) {
    const Bytes file = Sprite(kPage, kWidth, kHeight, kOffsetX, kOffsetY);
    for (int growX : {1, 2, -1, -2})
        for (int growY : {2, -1}) {
            const int width = kWidth + growX, height = kHeight + growY;
            for (int dx : AxisPositions(growX))
                for (int dy : AxisPositions(growY)) {
                    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " at " +
                                 std::to_string(dx) + ", " + std::to_string(dy));
                    SaveResized(
                        file, width, height, false,
                        [&](int x, int y, uint8_t* rgb, uint8_t* alpha) {
                            PaintPlaced(kPage, kWidth, kHeight, dx, dy, x, y, rgb, alpha, nullptr);
                        },
                        {PlacedIndices(width, height, dx, dy), (int16_t)(kOffsetX - dx), (int16_t)(kOffsetY - dy),
                         FoundLine(dx, dy)});
                }
        }
}

// Cases beyond the plain placements: a trim to the opaque box, a page
// painted over everywhere, a uniform page whose placements tie, offsets
// that would leave their range, and a flattened document.
TEST_F(ResizeTest, TrimsRepaintsTiesRangesAndFlattenedDocuments) {
    const uint8_t green[3] = {0, 200, 0}, red[3] = {200, 0, 0}, black[3] = {0, 0, 0};
    {
        SCOPED_TRACE("trimmed to the opaque box");
        SaveResized(
            Sprite(kPage, kWidth, kHeight, kOffsetX, kOffsetY), 3, 3, false,
            [&](int x, int y, uint8_t* rgb, uint8_t* alpha) {
                PaintPlaced(kPage, kWidth, kHeight, -1, -1, x, y, rgb, alpha, nullptr);
            },
            {PlacedIndices(3, 3, -1, -1), kOffsetX + 1, kOffsetY + 1, FoundLine(-1, -1)});
    }
    {
        SCOPED_TRACE("painted over everywhere");
        SaveResized(
            Sprite(kPage, kWidth, kHeight, kOffsetX, kOffsetY), kWidth + 1, kHeight + 1, false,
            [&](int, int, uint8_t* rgb, uint8_t* alpha) {
                memcpy(rgb, green, 3);
                *alpha = 255;
            },
            {Bytes((size_t)(kWidth + 1) * (kHeight + 1), kNew), kOffsetX, kOffsetY,
             "WriteStart page not found in the resized document"});
    }
    {
        SCOPED_TRACE("a uniform page grown in its own colour");
        const Bytes uniform(6, kRed);
        SaveResized(
            Sprite(uniform, 3, 2, kOffsetX, kOffsetY), 5, 2, false,
            [&](int, int, uint8_t* rgb, uint8_t* alpha) {
                memcpy(rgb, red, 3);
                *alpha = 255;
            },
            {Bytes(10, kRed), kOffsetX, kOffsetY, "WriteStart page found at (0, 0) in the resized document"});
    }
    {
        SCOPED_TRACE("offsets that would leave their range");
        SaveResized(
            Sprite(kPage, kWidth, kHeight, -32767, kOffsetY), kWidth + 2, kHeight, false,
            [&](int x, int y, uint8_t* rgb, uint8_t* alpha) {
                PaintPlaced(kPage, kWidth, kHeight, 2, 0, x, y, rgb, alpha, nullptr);
            },
            {PlacedIndices(kWidth + 2, kHeight, 2, 0), -32767, kOffsetY,
             "WriteStart page found at (2, 0) in the resized document; its offsets stay: moved by (-2, 0) they "
             "would leave -32768..32767"});
    }
    {
        // The old holes still show entry 0's colour and keep index 0; the
        // new black border is opaque, in the lowest black entry but 0.
        SCOPED_TRACE("flattened, grown with a black border");
        Bytes indices = PlacedIndices(kWidth + 2, kHeight + 2, 1, 1);
        for (int y = 0; y < kHeight + 2; ++y)
            for (int x = 0; x < kWidth + 2; ++x)
                if (x == 0 || y == 0 || x == kWidth + 1 || y == kHeight + 1)
                    indices[(size_t)(y * (kWidth + 2) + x)] = kBlackA;
        SaveResized(
            Sprite(kPage, kWidth, kHeight, kOffsetX, kOffsetY), kWidth + 2, kHeight + 2, true,
            [&](int x, int y, uint8_t* rgb, uint8_t* alpha) {
                PaintPlaced(kPage, kWidth, kHeight, 1, 1, x, y, rgb, alpha, black);
            },
            {indices, kOffsetX - 1, kOffsetY - 1, FoundLine(1, 1)});
        EXPECT_NE(host.LogBytes().find("WriteStart 0 pixels that were transparent are opaque now; 26 other pixels "
                                       "of entry 0's colour are opaque\r\n"),
                  std::string::npos);
    }
}

// An uncompressed picture has no table: grown, it is found and keeps its
// indices, has no offsets to move, and its header (the picture's own
// size) follows it.
TEST_F(ResizeTest, AnUncompressedPictureGrownTakesTheHeaderAlong) {
    StiBuilder b = StiBuilder::uncompressed(kWidth, kHeight, kPage);
    b.palette = palette;
    const Bytes file = b.build();
    std::string error;
    ASSERT_EQ(OpenStiFile(host, WriteFile("PICTURE.STI", file), "0", &error), 0) << error;
    const int width = kWidth + 2, height = kHeight + 1;
    ASSERT_TRUE(host.document.Reset(plugInModeRGBColor, 8, 4, width, height));
    host.document.transparencyPlane = 3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3] = {0, 0, 0}, alpha = 0;
            PaintPlaced(kPage, kWidth, kHeight, 2, 1, x, y, rgb, &alpha, nullptr);
            for (int p = 0; p < 3; ++p) *host.document.Sample(p, y, x) = rgb[p];
            *host.document.Sample(3, y, x) = alpha;
        }
    ASSERT_EQ(host.RunSave(dir + "/grown.sti", &error), 0) << error;
    Parsed out(ReadBack(dir + "/grown.sti"));
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.Page(0), PlacedIndices(width, height, 2, 1));
    EXPECT_TRUE(out.image.width == width && out.image.height == height);
    EXPECT_TRUE(out.image.subImages[0].preserved1 == 0 && out.image.subImages[0].preserved2 == 0);
    EXPECT_NE(host.LogBytes().find("WriteStart page found at (2, 1) in the resized document; the file it came "
                                   "from keeps no offsets\r\n"),
              std::string::npos)
        << host.LogBytes();
}

// Every real indexed file, its middle page grown by 1 and 2 pixels with a
// transparent fill at every placement such a growth can give: every old
// pixel keeps its index and lands where it was in the game. Where another
// placement shows the very same picture (a page transparent all over) no
// save can tell them apart: the picture is kept and the offsets stay.
TEST_F(ResizeTest, RealPagesGrownAtEveryPlacementStayInPlace) {
    std::vector<std::string> paths = sti_test::corpus_files(STI_CORPUS_DIR);
    if (paths.empty()) GTEST_SKIP() << "no corpus at " << STI_CORPUS_DIR;
    for (const std::string& path : paths) {
        Parsed in(ReadBack(path));
        if (!in.ok || (in.image.flags & (STI_INDEXED | STI_ETRLE | STI_RGB)) != (STI_INDEXED | STI_ETRLE)) continue;
        uint32_t page = in.image.subImageCount / 2;
        while (page < in.image.subImageCount && in.image.subImages[page].width == 0) ++page;
        if (page == in.image.subImageCount) continue;
        const StiSubImage entry = in.image.subImages[page];
        const Bytes old = in.Page(page);
        const uint8_t* palette = in.image.palette;
        for (int grow : {1, 2}) {
            const int width = entry.width + grow, height = entry.height + grow;
            for (int dx : AxisPositions(grow))
                for (int dy : AxisPositions(grow)) {
                    SCOPED_TRACE(sti_test::file_name(path) + " page " + std::to_string(page) + " at " +
                                 std::to_string(dx) + ", " + std::to_string(dy));
                    std::string error;
                    ASSERT_EQ(OpenStiFile(host, path, std::to_string(page).c_str(), &error), 0) << error;
                    const Bytes canvas = Canvas(palette, old, entry.width, entry.height, width, height, dx, dy);
                    ASSERT_TRUE(host.document.Reset(plugInModeRGBColor, 8, 4, width, height));
                    host.document.transparencyPlane = 3;
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x)
                            for (int p = 0; p < 4; ++p)
                                *host.document.Sample(p, y, x) = canvas[(size_t)(4 * (y * width + x) + p)];
                    ASSERT_EQ(host.RunSave(dir + "/grown.sti", &error), 0) << error;
                    Parsed out(ReadBack(dir + "/grown.sti"));
                    ASSERT_TRUE(out.ok);
                    const StiSubImage& saved = out.image.subImages[page];
                    const int movedX = (int16_t)entry.preserved1 - (int16_t)saved.preserved1;
                    const int movedY = (int16_t)entry.preserved2 - (int16_t)saved.preserved2;
                    const Bytes indices = out.Page(page);
                    if (movedX == dx && movedY == dy) {
                        for (int y = 0; y < height; ++y)
                            for (int x = 0; x < width; ++x) {
                                const int ox = x - dx, oy = y - dy;
                                const bool inside = ox >= 0 && oy >= 0 && ox < entry.width && oy < entry.height;
                                ASSERT_EQ(indices[(size_t)(y * width + x)],
                                          inside ? old[(size_t)(oy * entry.width + ox)] : 0)
                                    << x << "," << y;
                            }
                        continue;
                    }
                    // Offsets stayed: only where the page at (0, 0) shows the
                    // same picture, and then every pixel keeps its colour.
                    ASSERT_TRUE(movedX == 0 && movedY == 0) << movedX << "," << movedY;
                    EXPECT_EQ(Canvas(palette, old, entry.width, entry.height, width, height, 0, 0), canvas);
                    for (size_t i = 0; i < indices.size(); ++i) {
                        if (canvas[4 * i + 3] == 0) ASSERT_EQ(indices[i], 0) << i;
                        else ASSERT_EQ(memcmp(palette + 3 * indices[i], &canvas[4 * i], 3), 0) << i;
                    }
                }
        }
    }
}

// The host program says what the save did: where it found the page, and
// how many pixels of a flattened picture it made opaque.
TEST_F(ResizeTest, TheHostProgramTellsWhatTheSaveDid) {
    const std::string input = WriteFile("SPRITE.STI", Sprite(kPage, kWidth, kHeight, kOffsetX, kOffsetY));
    struct Case {
        int channels;  // 4: transparent fill, 3: flattened on black
        std::string said;
    };
    const Case cases[] = {
        {4, "stihost: page found at (2, 1) in the resized document; offsets moved by (-2, -1)\n"},
        {3, "stihost: 0 pixels that were transparent are opaque now; 26 other pixels of entry 0's colour are "
            "opaque\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        PngImage png;
        png.width = kWidth + 2;
        png.height = kHeight + 2;
        png.channels = c.channels;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x) {
                uint8_t rgb[3] = {0, 0, 0}, alpha = 0;
                PaintPlaced(kPage, kWidth, kHeight, 2, 1, x, y, rgb, &alpha, nullptr);
                png.samples.insert(png.samples.end(), rgb, rgb + 3);
                if (c.channels == 4) png.samples.push_back(alpha);
            }
        std::string error;
        ASSERT_TRUE(SavePng(dir + "/grown.png", png, &error)) << error;
        EXPECT_EQ(RunHostProgram({"--module", STI_MODULE_PATH, "edit", input, dir + "/out.sti", "--page", "0",
                                  "--replace", dir + "/grown.png"},
                                 dir + "/out.txt", dir + "/errors.txt"),
                  0);
        // Lines end in CR LF on Windows.
        std::string said;
        for (uint8_t byte : ReadBack(dir + "/errors.txt"))
            if (byte != '\r') said += (char)byte;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

}  // namespace
