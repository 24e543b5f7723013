// Files cut short: what sti_parse says for each place a file can end, what
// sti_parse_cut_short still reads there, which streams it holds, and the
// pictures decoded from the bytes that are left.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sti_builder.h"

using sti_test::Bytes;
using sti_test::StiBuilder;

namespace {

const char kPixelsCut[] = "STI pixel data is truncated.";
const char kAppCut[] = "STI application data is truncated.";

// Three pages, their streams in table order, and one application data
// record per page.
StiBuilder three_pages() {
    StiBuilder b;
    b.width = 640;
    b.height = 480;
    b.addPage(5, 3, {1, 2, 0, 3, 4, 5, 0, 0, 6, 7, 8, 9, 10, 0, 11});
    b.addPage(4, 2, {0, 12, 13, 0, 14, 15, 16, 17});
    b.addPage(3, 1, {18, 0, 19});
    b.flags |= 0x01;
    for (int i = 0; i < 48; ++i) b.appData.push_back((uint8_t)(100 + i));
    return b;
}

struct Read {
    int parsed;           // sti_parse
    std::string refusal;  // its message
    int read;             // sti_parse_cut_short
    std::string error;
    StiCutShort cut;
};

Read read_both(const Bytes& file, StiImage* image) {
    Read r{};
    char error[256] = "";
    StiImage whole;
    r.parsed = sti_parse(file.data(), file.size(), &whole, error, sizeof error);
    r.refusal = error;
    sti_free(&whole);
    error[0] = '\0';
    memset(&r.cut, 0xAB, sizeof r.cut);
    r.read = sti_parse_cut_short(file.data(), file.size(), image, &r.cut, error, sizeof error);
    r.error = error;
    return r;
}

TEST(CutShort, EveryPlaceAFileCanEnd) {
    const StiBuilder b = three_pages();
    const Bytes whole = b.build();
    const size_t pixels = b.pixelOffset();
    const uint32_t page1 = b.table[1].dataOffset, page2 = b.table[2].dataOffset;
    const uint32_t pixelSize = (uint32_t)b.pixels.size();
    struct Case {
        const char* name;
        size_t length;
        const char* refusal;   // sti_parse's; "" when it reads the file
        bool read;             // whether sti_parse_cut_short reads it
        uint32_t pixelsHeld;
        uint32_t appHeld;
        std::vector<int> held;  // per page
    } const cases[] = {
        {"in the header", 40, "File is too short to be an STI image.", false, 0, 0, {}},
        {"in the palette", 500, "STI palette is truncated.", false, 0, 0, {}},
        {"in the table", 832 + 20, "STI sub-image table is truncated.", false, 0, 0, {}},
        {"at the pixel section's start", pixels, kPixelsCut, true, 0, 0, {0, 0, 0}},
        {"inside page 0's stream", pixels + 2, kPixelsCut, true, 2, 0, {0, 0, 0}},
        {"inside a middle page", pixels + page1 + 1, kPixelsCut, true, page1 + 1, 0, {1, 0, 0}},
        {"at a page's end", pixels + page2, kPixelsCut, true, page2, 0, {1, 1, 0}},
        {"inside the application data", whole.size() - 20, kAppCut, true, pixelSize, 28, {1, 1, 1}},
        {"one byte short", whole.size() - 1, kAppCut, true, pixelSize, 47, {1, 1, 1}},
        {"whole", whole.size(), "", true, pixelSize, 48, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file(whole.begin(), whole.begin() + c.length);
        StiImage image;
        const Read r = read_both(file, &image);
        EXPECT_EQ(r.parsed, c.refusal[0] == '\0');
        EXPECT_EQ(r.refusal, c.refusal);
        ASSERT_EQ(r.read, c.read);
        if (!c.read) {
            EXPECT_EQ(r.error, c.refusal);
            const StiCutShort zero{};
            EXPECT_EQ(memcmp(&r.cut, &zero, sizeof zero), 0);
            EXPECT_EQ(image.pixelData, nullptr);
            continue;
        }
        EXPECT_EQ(r.cut.recordedSize, whole.size());
        EXPECT_EQ(r.cut.heldSize, c.length);
        EXPECT_EQ(r.cut.pixelDataSize, pixelSize);
        EXPECT_EQ(r.cut.appDataSize, 48u);
        EXPECT_EQ(r.cut.pixelBytesHeld, c.pixelsHeld);
        EXPECT_EQ(r.cut.appBytesHeld, c.appHeld);
        char error[256] = "";
        EXPECT_EQ(sti_check_whole(&r.cut, error, sizeof error), c.refusal[0] == '\0');
        EXPECT_EQ(std::string(error), c.refusal);

        // The record holds what the file has, and the table as stored.
        ASSERT_EQ(image.pixelDataSize, c.pixelsHeld);
        EXPECT_EQ(Bytes(image.pixelData, image.pixelData + image.pixelDataSize),
                  Bytes(b.pixels.begin(), b.pixels.begin() + c.pixelsHeld));
        ASSERT_EQ(image.appDataSize, c.appHeld);
        EXPECT_EQ(Bytes(image.appData, image.appData + image.appDataSize),
                  Bytes(b.appData.begin(), b.appData.begin() + c.appHeld));
        ASSERT_EQ(image.subImageCount, 3u);
        for (uint32_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(memcmp(&image.subImages[i], &b.table[i], sizeof(StiSubImage)), 0);
            EXPECT_EQ(sti_sub_stream_held(&image, i), c.held[i]);
            // A held page decodes as in the whole file; any other is refused.
            const size_t n = (size_t)b.table[i].width * b.table[i].height;
            Bytes indices(n, 0xCD), mask(n, 0xCD);
            const int decoded = sti_decode_sub(&image, i, indices.data(), mask.data(), error, sizeof error);
            EXPECT_EQ(decoded, c.held[i]);
            if (!decoded) {
                EXPECT_STREQ(error, "STI sub-image data runs past the pixel section.");
            }
        }
        EXPECT_EQ(sti_sub_stream_held(&image, 3), 0);
        EXPECT_EQ(sti_picture_pixels_held(&image), 0u);
        sti_free(&image);
    }
}

TEST(CutShort, EntriesAreCheckedAgainstTheRecordedPixelSection) {
    StiBuilder b = three_pages();
    b.table[2].dataLength += 1;
    Bytes file = b.build();
    file.resize(b.pixelOffset() + 1);
    StiImage image;
    const Read r = read_both(file, &image);
    EXPECT_EQ(r.read, 0);
    EXPECT_EQ(r.error, "STI sub-image data runs past the pixel section.");
}

TEST(CutShort, AnEmptyStreamCountsAsHeld) {
    StiBuilder b;
    b.addPage(2, 1, {1, 2});
    b.addSub(3, 1, {0x83, 0x00});
    b.addEntry((uint32_t)b.pixels.size(), 0, 3, 1);  // no bytes, at the recorded section's end
    Bytes file = b.build();
    file.resize(b.pixelOffset() + 4);
    StiImage image;
    const Read r = read_both(file, &image);
    ASSERT_EQ(r.read, 1) << r.error;
    EXPECT_EQ(sti_sub_stream_held(&image, 0), 1);
    EXPECT_EQ(sti_sub_stream_held(&image, 1), 0);
    EXPECT_EQ(sti_sub_stream_held(&image, 2), 1);
    sti_free(&image);
}

// The pictures of the other two forms, cut short: every pixel whose bytes
// are there, the rest index 0 or black; half a 16-bit pixel is lost.
TEST(CutShort, PicturesKeepEveryPixelWhoseBytesAreThere) {
    const std::vector<uint16_t> colours = {0xFFFF, 0xF800, 0x07E0, 0x001F, 0x8410, 0x0841};
    struct Case {
        const char* name;
        StiBuilder builder;
        size_t cut;       // bytes taken off the end
        uint64_t held;    // pixels
    } const cases[] = {
        {"16-bit, half a pixel short", StiBuilder::rgb(3, 2, colours), 1, 5},
        {"16-bit, three bytes short", StiBuilder::rgb(3, 2, colours), 3, 4},
        {"16-bit, no pixel", StiBuilder::rgb(3, 2, colours), 12, 0},
        {"uncompressed, two short", StiBuilder::uncompressed(3, 2, {7, 0, 9, 10, 11, 12}), 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes whole = c.builder.build();
        const Bytes file(whole.begin(), whole.end() - c.cut);
        StiImage image, full;
        const Read r = read_both(file, &image);
        ASSERT_EQ(r.read, 1) << r.error;
        EXPECT_EQ(r.refusal, kPixelsCut);
        EXPECT_EQ(sti_picture_pixels_held(&image), c.held);
        char error[256] = "";
        ASSERT_EQ(sti_parse(whole.data(), whole.size(), &full, error, sizeof error), 1) << error;
        EXPECT_EQ(sti_picture_pixels_held(&full), 6u);
        if (image.flags & STI_RGB) {
            Bytes rgb(18, 0xCD), expected(18);
            ASSERT_EQ(sti_decode_rgb565(&full, expected.data(), error, sizeof error), 1) << error;
            std::fill(expected.begin() + 3 * c.held, expected.end(), 0);
            ASSERT_EQ(sti_decode_rgb565_held(&image, rgb.data(), error, sizeof error), 1) << error;
            EXPECT_EQ(rgb, expected);
            EXPECT_EQ(sti_decode_indexed_held(&image, rgb.data(), rgb.data(), error, sizeof error), 0);
            EXPECT_STREQ(error, "STI is not an uncompressed indexed picture.");
        } else {
            Bytes indices(6, 0xCD), mask(6, 0xCD), expected(6), expectedMask(6);
            ASSERT_EQ(sti_decode_indexed(&full, expected.data(), expectedMask.data(), error, sizeof error), 1);
            std::fill(expected.begin() + c.held, expected.end(), 0);
            std::fill(expectedMask.begin() + c.held, expectedMask.end(), 0);
            ASSERT_EQ(sti_decode_indexed_held(&image, indices.data(), mask.data(), error, sizeof error), 1) << error;
            EXPECT_EQ(indices, expected);
            EXPECT_EQ(mask, expectedMask);
            EXPECT_EQ(sti_decode_rgb565_held(&image, indices.data(), error, sizeof error), 0);
            EXPECT_STREQ(error, "STI is not a 16-bit RGB picture.");
        }
        sti_free(&full);
        sti_free(&image);
    }
}

}  // namespace
