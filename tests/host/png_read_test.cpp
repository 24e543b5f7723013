// What the host program reads from PNG files it did not make: every kind
// of PNG expanded to 8-bit samples, a palette index past the PLTE refused
// by the pixel, and nothing sized from a header's claim alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_fixture.h"
#include "png_craft.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

using png_craft::Bytes;

namespace {

class PngReadTest : public ModuleTest {
protected:
    bool Load(const Bytes& png, PngImage* image, std::string* error, PngLayout layout = PngLayout::interleaved) {
        const std::string path = WriteFile("crafted.png", png);
        return LoadPng(path, image, error, layout);
    }

    // The Windows build reads PNG as the converter does, which refuses
    // 16-bit samples by name rather than round them; the native build
    // takes their high bytes. True when this build refused it so.
    bool Refuses16Bit(const Bytes& png, uint8_t depth) {
#ifdef _WIN32
        if (depth != 16) return false;
        PngImage image;
        std::string error;
        EXPECT_FALSE(Load(png, &image, &error));
        EXPECT_NE(error.find("16-bit PNG"), std::string::npos) << error;
        return true;
#else
        (void)png;
        (void)depth;
        return false;
#endif
    }
};

// Each kind as 8-bit samples: channels as the file has them, a tRNS adding
// alpha, 16-bit samples cut to their high byte (natively), low depths scaled to 8 bits,
// a palette expanded to RGB (RGBA with a tRNS).
TEST_F(PngReadTest, EveryKindReadsAsEightBitSamples) {
    struct Case {
        const char* name;
        uint8_t type, depth;
        Bytes rows, plte, trns;
        int channels;
        Bytes samples;
    };
    const Bytes plte = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    const Case cases[] = {
        {"grey 8", 0, 8, {0, 5, 250}, {}, {}, 1, {5, 250}},
        {"grey 2-bit", 0, 2, {0, 0x1B}, {}, {}, 1, {0, 85}},
        {"grey 16 with tRNS", 0, 16, {0, 0x12, 0x34, 0xAB, 0xCD}, {}, {0x12, 0x34}, 2, {0x12, 0, 0xAB, 255}},
        {"RGB 8 with tRNS", 2, 8, {0, 1, 2, 3, 4, 5, 6}, {}, {0, 1, 0, 2, 0, 3}, 4, {1, 2, 3, 0, 4, 5, 6, 255}},
        {"RGBA 16", 6, 16, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0}, {}, {}, 4, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"palette 8", 3, 8, {0, 2, 0}, plte, {}, 3, {70, 80, 90, 10, 20, 30}},
        {"palette 4 with tRNS", 3, 4, {0, 0x21}, plte, {0, 128}, 4, {70, 80, 90, 255, 40, 50, 60, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PngImage image;
        std::string error;
        const Bytes png = png_craft::Make(2, 1, c.type, c.depth, c.rows, c.plte, c.trns);
        if (Refuses16Bit(png, c.depth)) continue;
        ASSERT_TRUE(Load(png, &image, &error)) << error;
        EXPECT_EQ(image.channels, c.channels);
        EXPECT_EQ(image.samples, c.samples);
    }
}

// Interlaced rows come pass by pass; the picture is the same, in either
// layout, whichever way its rows are decoded.
TEST_F(PngReadTest, InterlacedPicturesReadWhole) {
    struct Case {
        const char* name;
        uint8_t type, depth;
        size_t fileBytes;  // a pixel's bytes in the file
        int channels;
        Bytes plte;
    };
    const Bytes plte = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Case cases[] = {
        {"RGBA 8", 6, 8, 4, 4, {}},
        {"RGB 16", 2, 16, 6, 3, {}},
        {"palette 8", 3, 8, 1, 3, plte},
    };
    const uint32_t width = 11, height = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes picture, expected;
        for (uint32_t i = 0; i < width * height; ++i) {
            for (size_t b = 0; b < c.fileBytes; ++b) picture.push_back((uint8_t)(c.type == 3 ? i % 3 : i * 7 + b));
            if (c.type == 3) {
                expected.insert(expected.end(), plte.begin() + 3 * (i % 3), plte.begin() + 3 * (i % 3) + 3);
            } else {
                // Each channel's first (high) byte.
                const size_t pixel = picture.size() - c.fileBytes, step = c.fileBytes / (size_t)c.channels;
                for (int ch = 0; ch < c.channels; ++ch) expected.push_back(picture[pixel + (size_t)ch * step]);
            }
        }
        const Bytes png = png_craft::Make(width, height, c.type, c.depth,
                                          png_craft::Adam7(picture, width, height, c.fileBytes), c.plte, {}, {}, true);
        PngImage image;
        std::string error;
        if (Refuses16Bit(png, c.depth)) continue;
        ASSERT_TRUE(Load(png, &image, &error)) << error;
        EXPECT_EQ(image.channels, c.channels);
        EXPECT_EQ(image.samples, expected);
        PngImage planes;
        ASSERT_TRUE(Load(png, &planes, &error, PngLayout::planes)) << error;
        SplitIntoPlanes(&image);
        EXPECT_EQ(planes.samples, image.samples);
    }
}

// An index past a short PLTE is refused by its pixel, in every layout.
TEST_F(PngReadTest, AnIndexPastThePlteIsRefusedByItsPixel) {
    const Bytes png = png_craft::Make(3, 2, 3, 8, {0, 0, 1, 0, 0, 1, 5, 1}, {1, 2, 3, 4, 5, 6});
    for (PngLayout layout : {PngLayout::interleaved, PngLayout::planes}) {
        PngImage image;
        std::string error;
        EXPECT_FALSE(Load(png, &image, &error, layout));
        EXPECT_NE(error.find("pixel at x 1, y 1 has index 5, past the PNG's palette of 2 colours"), std::string::npos)
            << error;
    }
}

// Headers past the largest page are refused by their size; a header within
// it whose data ends at once costs memory for the rows it had, not for the
// 3.4 GiB it claims.
TEST_F(PngReadTest, AHeadersClaimIsNotWhatIsAllocated) {
    for (uint32_t side : {30001u, 65535u}) {
        PngImage image;
        std::string error;
        EXPECT_FALSE(Load(png_craft::Make(side, side, 6, 8, {0, 0, 0, 0, 0}), &image, &error));
        const std::string size = std::to_string(side) + " x " + std::to_string(side);
        EXPECT_NE(error.find(size), std::string::npos) << error;
    }
    // One row of 30000 RGBA pixels, then the stream ends.
    Bytes row(1 + 30000 * 4, 9);
    row[0] = 0;
    Bytes idat = png_craft::Stored(row);
    idat.resize(idat.size() - 4);  // no end of the stream
    const Bytes png = png_craft::Make(30000, 30000, 6, 8, {}, {}, {}, idat);
    for (PngLayout layout : {PngLayout::interleaved, PngLayout::planes}) {
        PngImage image;
        std::string error;
        EXPECT_FALSE(Load(png, &image, &error, layout));
        EXPECT_NE(error.find("cannot read PNG"), std::string::npos) << error;
    }
#ifndef _WIN32
    struct rusage usage;
    ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 512L * 1024) << "KiB at the peak";
#endif
}

}  // namespace
