// Transparency through the built module, as the editor opens and saves a
// sprite: index 0 opens transparent, a transparency value below 128 saves
// as index 0, and an opaque pixel never does, even where entry 0's colour
// (black) stands again at other entries used by opaque pixels, as in many
// of the game's palettes. No colour stands for transparency: a document
// without a transparency plane keeps index 0 only where an old hole still
// shows entry 0's colour.
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "module_fixture.h"
#include "open_sequence.h"
#include "parsed_sti.h"
#include "save_sequence.h"
#include "sti_builder.h"

using sti_test::Bytes;
using sti_test::Parsed;
using sti_test::StiBuilder;

namespace {

const int kWidth = 4, kHeight = 3;
const uint8_t kRed = 5, kBlackA = 239, kBlackB = 240;

// Entry 0 is black, and so are 239 and 240; 5 is red.
Bytes BlackRepeatingPalette() {
    Bytes palette = sti_test::test_palette();
    for (int entry : {0, (int)kBlackA, (int)kBlackB}) memset(&palette[3 * entry], 0, 3);
    memcpy(&palette[3 * kRed], "\xC8\x00\x00", 3);
    return palette;
}

// One page of a two-page sprite: transparent pixels, opaque black at two
// entries, red.
const Bytes kPage = {0, kBlackA, kBlackB, kRed,  //
                     0, kRed, kBlackB, 0,       //
                     kRed, kRed, kBlackA, 0};

Bytes Sprite() {
    StiBuilder b;
    b.palette = BlackRepeatingPalette();
    b.addSub(kWidth, kHeight, sti_test::etrle_encode(kPage, kWidth, kHeight), 3, 4);
    b.addSub(2, 1, sti_test::etrle_encode(Bytes{kRed, 0}, 2, 1), 5, 6);
    return b.build();
}

const uint8_t kBlack[3] = {0, 0, 0};
const uint8_t kRedColour[3] = {200, 0, 0};

void SetColour(Document& d, int x, int y, const uint8_t* rgb) {
    for (int p = 0; p < 3; ++p) *d.Sample(p, y, x) = rgb[p];
}
void SetAlpha(Document& d, int x, int y, uint8_t alpha) { *d.Sample(3, y, x) = alpha; }

class TransparencyTest : public ModuleTest {
protected:
    // Saves the document and gives page 0 of the written file.
    Bytes SavedPage(const std::string& name) {
        std::string error;
        EXPECT_EQ(host.RunSave(dir + "/" + name, &error), 0) << error;
        Parsed out(ReadBack(dir + "/" + name));
        EXPECT_TRUE(out.ok);
        return out.ok ? out.Page(0) : Bytes{};
    }

    const Bytes palette = BlackRepeatingPalette();
};

TEST_F(TransparencyTest, OpensIndexZeroAsTransparentInEntryZerosColour) {
    std::string input = WriteFile("SPRITE.STI", Sprite());
    std::string error;
    ASSERT_EQ(OpenStiFile(host, input, "0", &error), 0) << error;
    ASSERT_EQ(host.document.planes, 4);
    ASSERT_EQ(host.document.transparencyPlane, 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t index = kPage[(size_t)(y * kWidth + x)];
            EXPECT_EQ(*host.document.Sample(3, y, x), index != 0 ? 255 : 0) << x << "," << y;
            for (int p = 0; p < 3; ++p) EXPECT_EQ(*host.document.Sample(p, y, x), palette[3 * index + p]);
        }
}

// Each case edits the opened page, or replaces the document, then saves.
TEST_F(TransparencyTest, SavesKeepTransparentAndOpaquePixelsApart) {
    struct Case {
        const char* name;
        void (*edit)(Document&);
        Bytes expected;
    };
    const Case cases[] = {
        {"unchanged", [](Document&) {}, kPage},
        {"painted black",  // opaque red to opaque black: the lowest black entry but 0
         [](Document& d) { SetColour(d, 3, 0, kBlack); },
         {0, kBlackA, kBlackB, kBlackA, 0, kRed, kBlackB, 0, kRed, kRed, kBlackA, 0}},
        {"erased", [](Document& d) { SetAlpha(d, 1, 0, 0); },
         {0, 0, kBlackB, kRed, 0, kRed, kBlackB, 0, kRed, kRed, kBlackA, 0}},
        {"transparent painted in entry 0's colour",
         [](Document& d) {
             SetColour(d, 0, 0, kBlack);
             SetAlpha(d, 0, 0, 255);
         },
         {kBlackA, kBlackA, kBlackB, kRed, 0, kRed, kBlackB, 0, kRed, kRed, kBlackA, 0}},
        {"soft edge 1, 127, 128, 254",
         [](Document& d) {
             const uint8_t values[] = {1, 127, 128, 254};
             for (int x = 0; x < 4; ++x) {
                 SetColour(d, x, 1, kRedColour);
                 SetAlpha(d, x, 1, values[x]);
             }
         },
         {0, kBlackA, kBlackB, kRed, 0, 0, kRed, kRed, kRed, kRed, kBlackA, 0}},
    };
    std::string input = WriteFile("SPRITE.STI", Sprite());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        ASSERT_EQ(OpenStiFile(host, input, "0", &error), 0) << error;
        c.edit(host.document);
        EXPECT_EQ(SavedPage("edited.sti"), c.expected);
    }
}

// A larger canvas: the page is found at the top left, every old pixel keeps
// its index (black kBlackB too) and the new column is transparent.
TEST_F(TransparencyTest, AGrownPageKeepsOpaqueBlackOpaque) {
    std::string input = WriteFile("SPRITE.STI", Sprite());
    std::string error;
    ASSERT_EQ(OpenStiFile(host, input, "0", &error), 0) << error;
    Document opened = host.document;
    ASSERT_TRUE(host.document.Reset(plugInModeRGBColor, 8, 4, kWidth + 2, kHeight));
    host.document.transparencyPlane = 3;
    for (int p = 0; p < 4; ++p)
        for (int y = 0; y < kHeight; ++y)
            memcpy(host.document.Sample(p, y, 0), opened.Sample(p, y, 0), kWidth);
    Bytes page = SavedPage("grown.sti");
    ASSERT_EQ(page.size(), (size_t)(kWidth + 2) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth + 2; ++x) {
            const uint8_t was = x < kWidth ? kPage[(size_t)(y * kWidth + x)] : 0;
            const uint8_t now = page[(size_t)(y * (kWidth + 2) + x)];
            EXPECT_EQ(now, was) << x << "," << y;
        }
}

// A flattened document has no transparency plane and says nothing about
// transparency: a former hole that still shows entry 0's colour keeps index
// 0, and every other black pixel is opaque (the lowest black entry but 0).
TEST_F(TransparencyTest, AFlattenedDocumentKeepsOnlyItsFormerHoles) {
    std::string input = WriteFile("SPRITE.STI", Sprite());
    std::string error;
    ASSERT_EQ(OpenStiFile(host, input, "0", &error), 0) << error;
    PngImage flat;
    flat.width = kWidth;
    flat.height = kHeight;
    flat.channels = 3;
    flat.samples = host.document.Interleaved();
    for (size_t i = 0; i < (size_t)kWidth * kHeight; ++i)
        memmove(&flat.samples[3 * i], &flat.samples[4 * i], 3);
    flat.samples.resize((size_t)3 * kWidth * kHeight);
    // Pixel (0, 0), transparent at open, is black here; red (3, 0) is
    // painted black.
    flat.samples[9] = 0, flat.samples[10] = 0, flat.samples[11] = 0;
    ASSERT_TRUE(ReplacePixels(flat, &host.document, &error)) << error;
    EXPECT_EQ(host.document.transparencyPlane, -1);
    // Same size: black pixels keep their old indices; the newly black one
    // takes the lowest black entry.
    EXPECT_EQ(SavedPage("flat.sti"),
              (Bytes{0, kBlackA, kBlackB, kBlackA, 0, kRed, kBlackB, 0, kRed, kRed, kBlackA, 0}));
}

// New pictures: with an alpha channel, transparency comes from it alone and
// black is an opaque colour of its own; without one, nothing is transparent.
TEST_F(TransparencyTest, NewPicturesTakeTransparencyFromAlphaOnly) {
    struct Case {
        SaveMode mode;
        int channels;
    };
    const Case cases[] = {{SaveMode::rgb, 4}, {SaveMode::rgb, 3}, {SaveMode::gray, 2},
                          {SaveMode::gray, 1}, {SaveMode::indexed, 4}};
    const uint8_t alpha[] = {0, 127, 128, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string((int)c.mode) + " channels " + std::to_string(c.channels));
        PngImage png;
        png.width = 4;
        png.height = 2;
        png.channels = c.channels;
        for (int i = 0; i < 8; ++i) {
            const uint8_t value = i < 4 ? 0 : 90;  // black, then grey
            for (int k = 0; k < (c.channels >= 3 ? 3 : 1); ++k) png.samples.push_back(value);
            if (c.channels == 2 || c.channels == 4) png.samples.push_back(alpha[i % 4]);
        }
        std::string error;
        host.DropRevert();
        ASSERT_TRUE(DocumentFromPng(std::move(png), c.mode, 0, &host.document, &error)) << error;
        Bytes page = SavedPage("new.sti");
        ASSERT_EQ(page.size(), 8u);
        const bool hasAlpha = c.channels == 2 || c.channels == 4;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(page[(size_t)i] != 0, !hasAlpha || alpha[i % 4] >= 128) << "pixel " << i;
    }
}

}  // namespace
