// PNG files as the host program reads them on both builds, through the
// converter's reader: an indexed picture through its palette (RGBA with a
// tRNS), an index past a short palette refused by name, and what it
// writes read back alike.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "png_files.h"
#include "picture/png_io.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string WorkPath(const char* name) { return std::string(STI_TEST_WORK_DIR) + "/png_kinds_" + name; }

uint32_t Crc(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// `png` with its PLTE cut to `entries` (and a tRNS no longer than it),
// checksums made right.
Bytes WithShortPalette(const Bytes& png, uint32_t entries) {
    Bytes out(png.begin(), png.begin() + 8);
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = (uint32_t)png[at] << 24 | (uint32_t)png[at + 1] << 16 | (uint32_t)png[at + 2] << 8 | png[at + 3];
        const std::string type(png.begin() + at + 4, png.begin() + at + 8);
        Bytes body(png.begin() + at + 8, png.begin() + at + 8 + length);
        if (type == "PLTE") body.resize(3 * entries);
        const uint32_t n = (uint32_t)body.size();
        Bytes chunk = {(uint8_t)(n >> 24), (uint8_t)(n >> 16), (uint8_t)(n >> 8), (uint8_t)n};
        chunk.insert(chunk.end(), type.begin(), type.end());
        chunk.insert(chunk.end(), body.begin(), body.end());
        const uint32_t crc = Crc(chunk.data() + 4, chunk.size() - 4);
        chunk.insert(chunk.end(), {(uint8_t)(crc >> 24), (uint8_t)(crc >> 16), (uint8_t)(crc >> 8), (uint8_t)crc});
        out.insert(out.end(), chunk.begin(), chunk.end());
        at += 12 + length;
    }
    return out;
}

Bytes Palette() {
    Bytes p(768);
    for (int i = 0; i < 768; ++i) p[i] = (uint8_t)(i * 5 + 1);
    return p;
}

TEST(PngKinds, IndexedPicturesReadThroughTheirPalette) {
    const Bytes palette = Palette(), indices = {0, 1, 7, 255};
    Bytes png;
    std::string error;
    ASSERT_TRUE(picture::encode_indexed_png(indices.data(), 2, 2, palette.data(), &png, &error)) << error;
    const std::string path = WorkPath("indexed.png");
    ASSERT_TRUE(WriteFileBytes(path, png, &error)) << error;
    PngImage image;
    ASSERT_TRUE(LoadPng(path, &image, &error)) << error;
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    ASSERT_EQ(image.channels, 4);  // the tRNS makes index 0 transparent
    for (size_t i = 0; i < indices.size(); ++i) {
        const uint8_t* c = &palette[3 * (size_t)indices[i]];
        const Bytes want = {c[0], c[1], c[2], (uint8_t)(indices[i] == 0 ? 0 : 255)};
        EXPECT_EQ(Bytes(&image.samples[4 * i], &image.samples[4 * i] + 4), want) << "pixel " << i;
    }

    // Index 255 past a palette of 8 entries: refused, naming the pixel.
    ASSERT_TRUE(WriteFileBytes(path, WithShortPalette(png, 8), &error)) << error;
    EXPECT_FALSE(LoadPng(path, &image, &error));
    EXPECT_EQ(error, "cannot read PNG " + path +
                         ": pixel at x 1, y 1 has index 255, past the PNG's palette of 8 colours");
}

// What the host program writes it reads back as written: grey, RGB and
// RGBA (grey and alpha goes as RGBA on Windows, with the same values).
TEST(PngKinds, WrittenPicturesReadBackAlike) {
    for (int channels : {1, 2, 3, 4}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        PngImage picture;
        picture.width = 3;
        picture.height = 2;
        picture.channels = channels;
        for (int i = 0; i < 6 * channels; ++i) picture.samples.push_back((uint8_t)(i * 37 + 11));
        const std::string path = WorkPath("written.png");
        std::string error;
        ASSERT_TRUE(SavePng(path, picture, &error)) << error;
        PngImage back;
        ASSERT_TRUE(LoadPng(path, &back, &error)) << error;
        ASSERT_EQ(back.width, 3);
        ASSERT_EQ(back.height, 2);
        for (int i = 0; i < 6; ++i) {
            for (int c = 0; c < channels; ++c) {
                // Grey and alpha read as RGBA: grey in red, green and blue.
                const int at = back.channels == channels ? c : (channels == 2 && c == 1 ? 3 : c);
                EXPECT_EQ(back.samples[(size_t)i * back.channels + at], picture.samples[(size_t)i * channels + c])
                    << "pixel " << i << ", channel " << c;
            }
        }
    }
}

}  // namespace
