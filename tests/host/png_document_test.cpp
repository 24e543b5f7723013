// The document the host program makes from a PNG: the same planes whether
// the PNG was read interleaved or straight into planes, and a transparency
// plane only where the PNG has alpha.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "png_files.h"
#include "save_sequence.h"

namespace {

// A 5 x 3 picture of `channels` channels whose samples all differ.
PngImage Picture(int channels) {
    PngImage png;
    png.width = 5;
    png.height = 3;
    png.channels = channels;
    for (int i = 0; i < 5 * 3 * channels; ++i) png.samples.push_back((uint8_t)(i * 7 + 3));
    return png;
}

std::string TempPath(const char* name) {
    return ::testing::TempDir() + "/png_document_" + std::to_string(getpid()) + "_" + name;
}

TEST(PngDocument, PlanesReadOrCopiedGiveTheSameDocument) {
    struct Case {
        int channels;
        SaveMode mode;
        int16_t planes;
        int32_t transparencyPlane;
    };
    const Case cases[] = {
        {3, SaveMode::rgb, 3, -1}, {4, SaveMode::rgb, 4, 3}, {1, SaveMode::rgb, 3, -1}, {2, SaveMode::rgb, 4, 3},
        {1, SaveMode::gray, 1, -1}, {2, SaveMode::gray, 2, 1}, {3, SaveMode::gray, 1, -1}, {4, SaveMode::gray, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, mode " + std::to_string((int)c.mode));
        const std::string path = TempPath("picture.png");
        std::string error;
        ASSERT_TRUE(SavePng(path, Picture(c.channels), &error)) << error;
        PngImage interleaved, planes;
        ASSERT_TRUE(LoadPng(path, &interleaved, &error)) << error;
        ASSERT_TRUE(LoadPng(path, &planes, &error, PngLayout::planes)) << error;
        remove(path.c_str());
        EXPECT_EQ(interleaved.layout, PngLayout::interleaved);
        EXPECT_EQ(planes.layout, PngLayout::planes);

        Document fromInterleaved, fromPlanes;
        ASSERT_TRUE(DocumentFromPng(std::move(interleaved), c.mode, -1, &fromInterleaved, &error)) << error;
        ASSERT_TRUE(DocumentFromPng(std::move(planes), c.mode, -1, &fromPlanes, &error)) << error;
        EXPECT_EQ(fromPlanes.planes, c.planes);
        EXPECT_EQ(fromPlanes.transparencyPlane, c.transparencyPlane);
        EXPECT_EQ(fromInterleaved.planes, c.planes);
        EXPECT_EQ(fromInterleaved.transparencyPlane, c.transparencyPlane);
        EXPECT_EQ(fromPlanes.pixels, fromInterleaved.pixels);
        // Pixel 4 of an RGB(A) picture: its red, green and blue in planes 0 to 2.
        if (c.mode == SaveMode::rgb && c.channels >= 3) {
            const std::vector<uint8_t> source = Picture(c.channels).samples;
            for (int p = 0; p < 3; ++p) EXPECT_EQ(*fromPlanes.Sample(p, 0, 4), source[4 * c.channels + p]);
        }
    }
}

TEST(PngDocument, SplitIntoPlanesRearrangesEverySample) {
    PngImage png = Picture(3);
    const std::vector<uint8_t> interleaved = png.samples;
    SplitIntoPlanes(&png);
    ASSERT_EQ(png.layout, PngLayout::planes);
    for (size_t i = 0; i < 15; ++i)
        for (size_t c = 0; c < 3; ++c) EXPECT_EQ(png.samples[c * 15 + i], interleaved[i * 3 + c]);
    std::string error;
    EXPECT_FALSE(SavePng(TempPath("planes.png"), png, &error));  // only interleaved pictures are written
}

}  // namespace
