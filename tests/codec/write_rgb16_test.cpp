// sti_write_rgb16 and sti_pack_rgb565: the rounding against the decoder,
// the header with and without kept bytes, round trips and refusals.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "sti/sti.h"
#include "sti_builder.h"

namespace {

using sti_test::Bytes;
using sti_test::get_u16;
using sti_test::get_u32;

// Runs sti_write_rgb16 on construction and owns the block it returns until the end of the scope,
// which is why copying is ruled out. After a refusal data is null and bytes() gives an empty
// vector.
struct Written {
    int ok = 0;
    uint8_t* data = nullptr;
    uint64_t size = 0;
    char error[256] = {};

    explicit Written(const StiRgb16Input& in) { ok = sti_write_rgb16(&in, &data, &size, error, sizeof error); }
    ~Written() { free(data); }
    Written(const Written&) = delete;
    Written& operator=(const Written&) = delete;
    Bytes bytes() const { return data ? Bytes(data, data + size) : Bytes(); }
};

// The three channel pointers start one byte apart and advance by 3, so the red of pixel i is rgb[3
// * i]. The result only points into rgb, which must outlive it and hold at least one whole pixel.
StiRgb16Input Interleaved(uint16_t width, uint16_t height, const Bytes& rgb) {
    StiRgb16Input in{};
    in.width = width;
    in.height = height;
    in.red = rgb.data();
    in.green = rgb.data() + 1;
    in.blue = rgb.data() + 2;
    in.pixelStep = 3;
    return in;
}

// Every 5-6-5 value, decoded to 8-bit channels by the decoder and packed
// again, comes back as itself; through a whole file too.
TEST(StiRgb16, EveryDecodedColourPacksBackToItsValue) {
    std::vector<uint16_t> all(65536);
    for (uint32_t v = 0; v < 65536; ++v) all[v] = (uint16_t)v;
    // 256 x 256 is exactly 65536 pixels, one for each possible value, so pixel v holds the value
    // v.
    Bytes file = sti_test::StiBuilder::rgb(256, 256, all).build();
    StiImage image;
    memset(&image, 0, sizeof image);
    ASSERT_EQ(sti_parse(file.data(), file.size(), &image, nullptr, 0), 1);
    Bytes rgb(3 * 65536);
    ASSERT_EQ(sti_decode_rgb565(&image, rgb.data(), nullptr, 0), 1);
    sti_free(&image);
    for (uint32_t v = 0; v < 65536; ++v)
        ASSERT_EQ(sti_pack_rgb565(rgb[3 * v], rgb[3 * v + 1], rgb[3 * v + 2]), v) << v;

    Written w(Interleaved(256, 256, rgb));
    ASSERT_EQ(w.ok, 1) << w.error;
    // An RGB file has neither palette nor table: the pixels begin right after the 64-byte header
    // and take two bytes each.
    EXPECT_EQ(Bytes(w.data + 64, w.data + 64 + 2 * 65536), Bytes(file.begin() + 64, file.end()));
}

TEST(StiRgb16, RoundsEachChannelToNearest) {
    struct Case {
        uint8_t r, g, b;
        uint16_t packed;
    };
    // Red and blue scale by 31 / 255, green by 63 / 255. A red of 4 gives 0.49 and packs to 0,
    // while 5 gives 0.61 and packs to 1; for green the step lies between 2 (0.49) and 3 (0.74). So
    // {5, 3, 5} is 1 in each channel: 0x0800 + 0x0020 + 0x0001 = 0x0821. The pairs 250/251 and
    // 252/253 test the same step at the top of the range.
    const Case cases[] = {
        {0, 0, 0, 0x0000},       {255, 255, 255, 0xFFFF}, {255, 0, 0, 0xF800},  {0, 255, 0, 0x07E0},
        {0, 0, 255, 0x001F},     {4, 2, 4, 0x0000},       {5, 3, 5, 0x0821},    {128, 128, 128, 0x8410},
        {132, 130, 132, 0x8410}, {250, 252, 250, 0xF7DE}, {251, 253, 251, 0xFFFF},
    };
    // The casts make a failure print numbers; a uint8_t would be streamed as a character.
    for (const Case& c : cases)
        EXPECT_EQ(sti_pack_rgb565(c.r, c.g, c.b), c.packed) << (int)c.r << "," << (int)c.g << "," << (int)c.b;
}

// A header of its own: the masks and depths real files carry, both sizes
// 2 x width x height, flags RGB (and 0x01 with application data); the
// file parses and decodes to what was written.
TEST(StiRgb16, WritesAFileTheParserReadsBack) {
    const Bytes grey = {0, 8, 16, 255, 132, 66};
    StiRgb16Input in{};
    in.width = 3;
    in.height = 2;
    // All three channels may read the same bytes; with a step of 1 each byte becomes one grey
    // pixel.
    in.red = in.green = in.blue = grey.data();
    in.pixelStep = 1;
    const Bytes app = {'a', 'p', 'p'};
    in.appData = app.data();
    in.appDataSize = 3;
    Written w(in);
    ASSERT_EQ(w.ok, 1) << w.error;
    Bytes f = w.bytes();
    // 3 x 2 pixels of two bytes make 12, and the application data adds 3.
    ASSERT_EQ(f.size(), 64u + 12 + 3);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 4), (Bytes{'S', 'T', 'C', 'I'}));
    EXPECT_EQ(get_u32(f, 4), 12u);
    EXPECT_EQ(get_u32(f, 8), 12u);
    EXPECT_EQ(get_u32(f, 16), 0x05u);
    // The height is stored before the width.
    EXPECT_TRUE(get_u16(f, 20) == 2 && get_u16(f, 22) == 3);
    EXPECT_TRUE(get_u32(f, 24) == 0xF800 && get_u32(f, 28) == 0x07E0 && get_u32(f, 32) == 0x001F && get_u32(f, 36) == 0);
    // The bit depths of the four masks, then their sum of 16 at offset 44, a byte that the kept
    // set leaves out.
    EXPECT_EQ(Bytes(f.begin() + 40, f.begin() + 45), (Bytes{5, 6, 5, 0, 16}));
    EXPECT_EQ(get_u32(f, 48), 3u);
    EXPECT_EQ(Bytes(f.end() - 3, f.end()), app);

    StiImage image;
    memset(&image, 0, sizeof image);
    ASSERT_EQ(sti_parse(f.data(), f.size(), &image, nullptr, 0), 1);
    Bytes rgb(18);
    ASSERT_EQ(sti_decode_rgb565(&image, rgb.data(), nullptr, 0), 1);
    sti_free(&image);
    // Decoded channels need not equal the grey that went in: 132 is stored as 16 of 31 in red but
    // as 33 of 63 in green. Packing both sides again compares what the file can actually hold.
    for (size_t i = 0; i < 6; ++i) {
        uint16_t v = sti_pack_rgb565(grey[i], grey[i], grey[i]);
        EXPECT_EQ(sti_pack_rgb565(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]), v) << i;
    }
}

// A file's own uninterpreted bytes and flag bits come back as they were;
// the fields the format reads are the writer's.
TEST(StiRgb16, KeepsTheHeaderBytesItIsGiven) {
    Bytes source = sti_test::StiBuilder::rgb(2, 1, {0x1234, 0xABCD}).build();
    // This overwrites the masks and depths with a pattern that wraps past 255 (37 * 7 = 259
    // becomes 3). Finding it in the output shows that kept bytes take the place of the writer's
    // standard ones.
    for (size_t i = 24; i < 44; ++i) source[i] = (uint8_t)(i * 7);
    // One byte from each of the other ranges an RGB header keeps: 12 to 15, 45 to 47 and 52 to 63.
    source[13] = 0x5A;
    source[46] = 0x77;
    source[60] = 0x99;
    source[16] |= 0x80;  // a flag bit the format does not read
    StiPreservedHeader kept;
    ASSERT_EQ(sti_read_preserved_header(source.data(), source.size(), &kept, nullptr, 0), 1);
    const Bytes rgb = {0x10, 0x44, 0x20, 0xA8, 0x79, 0x68};
    StiRgb16Input in = Interleaved(2, 1, rgb);
    in.kept = &kept;
    Written w(in);
    ASSERT_EQ(w.ok, 1) << w.error;
    Bytes f = w.bytes();
    EXPECT_EQ(Bytes(f.begin() + 24, f.begin() + 44), Bytes(source.begin() + 24, source.begin() + 44));
    EXPECT_TRUE(f[13] == 0x5A && f[46] == 0x77 && f[60] == 0x99);
    // The kept 0x80 joined with the writer's own RGB bit, 0x04; without application data 0x01
    // stays clear.
    EXPECT_EQ(get_u32(f, 16), 0x84u);
    // Bytes 4 to 7 are not kept for this form, so the size is the writer's: 2 pixels of 2 bytes.
    EXPECT_EQ(get_u32(f, 4), 4u);
}

TEST(StiRgb16, RefusesWhatCannotBeWritten) {
    const Bytes rgb(3, 0);
    StiPreservedHeader indexed;
    // An indexed file supplies a set that is valid in itself but belongs to the wrong form.
    Bytes indexedFile = sti_test::StiBuilder::uncompressed(1, 1, Bytes{1}).build();
    ASSERT_EQ(sti_read_preserved_header(indexedFile.data(), indexedFile.size(), &indexed, nullptr, 0), 1);
    struct Case {
        const char* name;
        // Lambdas that become plain function pointers cannot capture, so the indexed set is handed
        // in as an argument.
        void (*patch)(StiRgb16Input&, const StiPreservedHeader*);
        const char* message;
    } const cases[] = {
        {"zero width", [](StiRgb16Input& in, const StiPreservedHeader*) { in.width = 0; },
         "Cannot write an STI with zero width or height."},
        {"no colours", [](StiRgb16Input& in, const StiPreservedHeader*) { in.green = nullptr; },
         "Missing palette or pixel data."},
        {"application data size without a block",
         [](StiRgb16Input& in, const StiPreservedHeader*) { in.appDataSize = 2; }, "Missing palette or pixel data."},
        {"indexed header bytes", [](StiRgb16Input& in, const StiPreservedHeader* k) { in.kept = k; },
         "The kept header bytes are not those of a 16-bit RGB STI."},
        {"past 4 GiB",
         [](StiRgb16Input& in, const StiPreservedHeader*) {
             in.width = in.height = 40000;  // 3.2 GB of pixels, and 1.3 GB said to follow
             // Any non-null pointer gets past the missing-data check. The pixel buffer holds only
             // 3 bytes, so the sizes must be refused before a pixel is read.
             in.appData = in.red;
             in.appDataSize = 0x50000000u;
         },
         "STI pixel data is too large for the format."},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh, valid 1 x 1 input, so one patch cannot carry over into
        // the next.
        StiRgb16Input in = Interleaved(1, 1, rgb);
        c.patch(in, &indexed);
        Written w(in);
        EXPECT_EQ(w.ok, 0) << c.name;
        EXPECT_EQ(w.data, nullptr) << c.name;
        EXPECT_STREQ(w.error, c.message) << c.name;
    }
}

}  // namespace
