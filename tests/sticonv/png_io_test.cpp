// PNG in and out: export's pictures have exactly the file's palette and one
// transparent index; import reads every kind of 8-bit-or-less PNG exactly,
// interlaced or not, refuses what it cannot read exactly, and never reads
// the text and colour-profile chunks a PNG carries.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <string>

#include "page_png.h"
#include "png_craft.h"
#include "sticonv_support.h"

namespace {

using sticonv::Bytes;
using sticonv::PngImage;
using sticonv_test::make_png;
using sticonv_test::PngShape;

// Reads the encoded picture with libspng directly first, so the palette and transparency chunks
// are checked without relying on read_png, and then with read_png to show that import gets back
// what export wrote.
TEST(PngIo, ExportedIndexedPngHoldsThePaletteAndOneTransparentIndex) {
    const Bytes palette = sti_test::test_palette();
    // Holds 0 twice and both ends of the index range, in two rows of three.
    const Bytes indices = {0, 1, 255, 7, 0, 128};
    Bytes png;
    std::string error;
    ASSERT_TRUE(sticonv::encode_indexed_png(indices.data(), 3, 2, palette.data(), &png, &error)) << error;

    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, png.data(), png.size());
    spng_ihdr ihdr{};
    spng_plte plte{};
    spng_trns trns{};
    // The getters return 0 on success and an error when the chunk is absent, so these lines also
    // prove that both chunks exist. ASSERT keeps the checks below from reading structs that were
    // not filled.
    ASSERT_EQ(spng_get_ihdr(ctx, &ihdr), 0);
    ASSERT_EQ(spng_get_plte(ctx, &plte), 0);
    ASSERT_EQ(spng_get_trns(ctx, &trns), 0);
    spng_ctx_free(ctx);
    EXPECT_EQ(ihdr.color_type, SPNG_COLOR_TYPE_INDEXED);
    EXPECT_EQ(ihdr.bit_depth, 8);
    ASSERT_EQ(plte.n_entries, 256u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(plte.entries[i].red, palette[3 * i]) << i;
        EXPECT_EQ(plte.entries[i].green, palette[3 * i + 1]) << i;
        EXPECT_EQ(plte.entries[i].blue, palette[3 * i + 2]) << i;
    }
    // One entry is enough: PNG treats palette entries past the end of tRNS as opaque, so index 0
    // is transparent and 1 to 255 are not.
    ASSERT_EQ(trns.n_type3_entries, 1u);
    EXPECT_EQ(trns.type3_alpha[0], 0);

    PngImage back;
    ASSERT_TRUE(sticonv::read_png(png.data(), png.size(), &back, &error)) << error;
    EXPECT_TRUE(back.indexed);
    EXPECT_EQ(back.samples, indices);
    EXPECT_EQ(back.palette, palette);
    // The alpha list comes back as stored, with one entry, and is not filled up to 256.
    EXPECT_EQ(back.alpha, Bytes{0});
}

TEST(PngIo, ExportedRgbPngIs24Bit) {
    const Bytes rgb = {1, 2, 3, 250, 251, 252};
    Bytes png;
    std::string error;
    ASSERT_TRUE(sticonv::encode_rgb_png(rgb.data(), 1, 2, &png, &error)) << error;
    // Guards the two direct reads below. The signature takes 8 bytes, the chunk's length and type
    // 8 more, width and height another 8, so the bit depth is at 24 and the colour type at 25.
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[24], 8);  // IHDR bit depth
    EXPECT_EQ(png[25], SPNG_COLOR_TYPE_TRUECOLOR);
    PngImage back;
    ASSERT_TRUE(sticonv::read_png(png.data(), png.size(), &back, &error)) << error;
    // The reader returns RGBA for pictures without a palette and adds alpha 255 where the PNG has
    // none.
    EXPECT_EQ(back.samples, (Bytes{1, 2, 3, 255, 250, 251, 252, 255}));
}

// The rows hold packed samples, each row starting on a new byte, in plain order even for an
// interlaced picture.
PngShape png_shape(uint32_t width, uint32_t height, uint8_t type, uint8_t depth, const Bytes& rows,
                   uint8_t interlace = 0) {
    PngShape s;
    s.width = width;
    s.height = height;
    s.colourType = type;
    s.bitDepth = depth;
    s.rows = rows;
    s.interlace = interlace;
    // One grey for all entries will do, as these tests look at indices and not at colours. The
    // count is 2 for 1-bit, 4 for 2-bit and 16 for anything deeper, so an 8-bit picture made here
    // may use indices 0 to 15 only.
    if (type == SPNG_COLOR_TYPE_INDEXED) s.palette = Bytes(3 * (depth < 4 ? 1 << depth : 16), 9);
    return s;
}

TEST(PngIo, EveryKindReadsExactly) {
    // Nine pixels of different colours, one of them transparent.
    Bytes rgba3x3;
    // Red alone tells the nine pixels apart, so an interlaced picture put together in the wrong
    // order cannot match.
    for (uint8_t i = 0; i < 9; ++i)
        rgba3x3.insert(rgba3x3.end(), {i, (uint8_t)(i + 100), (uint8_t)(i * 20), (uint8_t)(i == 1 ? 0 : 255)});
    // Small samples are unpacked from the high bits down. For 4-bit and width 3, 1F 20 gives 1,
    // 15, 2 and the last half byte is padding; for 2-bit, 1B is 00 01 10 11 and gives 0, 1, 2, 3.
    // Indices keep their value, but grey is spread over the full range: 4-bit 10 becomes 10 x 17 =
    // 170 and 3 becomes 51.
    struct Case {
        const char* name;
        PngShape png;
        Bytes samples;  // indices for indexed PNGs, else RGBA
    } const cases[] = {
        {"indexed 8-bit", png_shape(3, 1, SPNG_COLOR_TYPE_INDEXED, 8, {0, 15, 7}), {0, 15, 7}},
        {"indexed 4-bit, rows start on a byte",
         png_shape(3, 2, SPNG_COLOR_TYPE_INDEXED, 4, {0x1F, 0x20, 0x34, 0x50}),
         {1, 15, 2, 3, 4, 5}},
        {"indexed 2-bit", png_shape(5, 1, SPNG_COLOR_TYPE_INDEXED, 2, {0x1B, 0x80}), {0, 1, 2, 3, 2}},
        {"indexed 1-bit", png_shape(9, 1, SPNG_COLOR_TYPE_INDEXED, 1, {0xA5, 0x80}), {1, 0, 1, 0, 0, 1, 0, 1, 1}},
        {"indexed 4-bit interlaced",
         png_shape(3, 2, SPNG_COLOR_TYPE_INDEXED, 4, {0x1F, 0x20, 0x34, 0x50}, 1),
         {1, 15, 2, 3, 4, 5}},
        {"gray 8-bit", png_shape(2, 1, SPNG_COLOR_TYPE_GRAYSCALE, 8, {0, 200}), {0, 0, 0, 255, 200, 200, 200, 255}},
        {"gray 4-bit spreads to 8",
         png_shape(2, 1, SPNG_COLOR_TYPE_GRAYSCALE, 4, {0xA3}),
         {170, 170, 170, 255, 51, 51, 51, 255}},
        {"gray and alpha", png_shape(1, 1, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8, {9, 0}), {9, 9, 9, 0}},
        {"RGB", png_shape(1, 1, SPNG_COLOR_TYPE_TRUECOLOR, 8, {1, 2, 3}), {1, 2, 3, 255}},
        {"RGBA interlaced", png_shape(3, 3, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, rgba3x3, 1), rgba3x3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = make_png(c.png);
        PngImage png;
        std::string error;
        ASSERT_TRUE(sticonv::read_png(file.data(), file.size(), &png, &error)) << error;
        EXPECT_EQ(png.width, c.png.width);
        EXPECT_EQ(png.height, c.png.height);
        // Decides how the samples are to be read: one index per pixel, or four bytes.
        EXPECT_EQ(png.indexed, c.png.colourType == SPNG_COLOR_TYPE_INDEXED);
        EXPECT_EQ(png.samples, c.samples);
    }
}

TEST(PngIo, RefusesWhatCannotBeReadExactly) {
    const Bytes good = make_png(png_shape(2, 2, SPNG_COLOR_TYPE_TRUECOLOR, 8, Bytes(12, 5)));
    Bytes badCrc = good;
    badCrc[29] ^= 0xFF;  // the IHDR's CRC
    Bytes damagedData = good;
    // The IEND chunk takes the last 12 bytes and the CRC of IDAT the 4 before them, so the
    // twentieth byte from the end still belongs to the compressed data.
    damagedData[good.size() - 20] ^= 0xFF;  // inside IDAT
    Bytes damagedEnd = good;
    // The pixels are complete by then, so this is refused only if the reader goes on to the end of
    // the file after decoding.
    damagedEnd[good.size() - 1] ^= 0xFF;  // IEND's CRC, after the picture
    // The signature and IHDR take 33 bytes, so the header is whole and the file breaks off inside
    // the next chunk's length and type.
    const Bytes truncated(good.begin(), good.begin() + 40);
    // The three size cases each break one limit: 65536 is one past the widest page, 70000 is past
    // the tallest, and 16385 x 16384 fits on both sides but has 16384 pixels more than the
    // 268435456 allowed. They use 1-bit grey to stay small, which gives 8192 bytes for a row of
    // 65536 pixels and 2049 for one of 16385.
    struct Case {
        const char* name;
        Bytes file;
        const char* start;  // the message begins with this
    } const cases[] = {
        {"not a PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, "not a PNG file"},
        {"empty", Bytes{}, "not a PNG file"},
        {"the signature alone", Bytes(good.begin(), good.begin() + 8), "damaged PNG: "},
        {"damaged header", badCrc, "damaged PNG: "},
        {"damaged pixel data", damagedData, "damaged PNG: "},
        {"damaged after the picture", damagedEnd, "damaged PNG: "},
        {"truncated", truncated, "damaged PNG: "},
        {"16-bit", make_png(png_shape(1, 1, SPNG_COLOR_TYPE_GRAYSCALE, 16, {1, 2})), "16-bit PNG: "},
        {"wider than a page", make_png(png_shape(65536, 1, SPNG_COLOR_TYPE_GRAYSCALE, 1, Bytes(8192, 0))),
         "PNG of 65536 x 1 pixels is larger than a page can be (65535 x 65535)"},
        {"taller than a page", make_png(png_shape(1, 70000, SPNG_COLOR_TYPE_GRAYSCALE, 1, Bytes(70000, 0))),
         "PNG of 1 x 70000 pixels is larger than a page can be"},
        {"more pixels than one page may cost",
         make_png(png_shape(16385, 16384, SPNG_COLOR_TYPE_GRAYSCALE, 1, Bytes((size_t)2049 * 16384, 0))),
         "PNG of 16385 x 16384 pixels is more than sticonv converts in one page (268435456 pixels)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PngImage png;
        std::string error;
        // The empty case passes a size of 0 with a pointer that may be null, so the size has to be
        // looked at before any byte.
        EXPECT_FALSE(sticonv::read_png(c.file.data(), c.file.size(), &png, &error));
        // True only when the message begins with the expected text; what follows "damaged PNG: "
        // is left open.
        EXPECT_EQ(error.rfind(c.start, 0), 0u) << error;
    }
}

// A 2 x 1 page whose PNG carries text and colour-profile chunks that
// inflate to a gigabyte in all comes back byte for byte, without a word,
// and (measured natively) without the memory they would take.
TEST(PngIo, ChunksThatInflateToAGigabyteCostNothingOnImport) {
    const std::string folder = sticonv_test::test_folder();
    sti_test::StiBuilder sprite;
    sprite.addPage(2, 1, Bytes{3, 4});
    const Bytes original = sprite.build();
    sticonv_test::write_bytes(folder + "/SPARK.STI", original);
    ASSERT_EQ(sticonv_test::run_sticonv({"export", folder + "/SPARK.STI", folder + "/SPARK"}, folder).exitCode, 0);

    // 64 MiB of zeros, deflated to about 64 KiB.
    Bytes zeros((size_t)64 << 20, 0);
    uLongf size = compressBound((uLong)zeros.size());
    Bytes deflated(size);
    ASSERT_EQ(compress2(deflated.data(), &size, zeros.data(), (uLong)zeros.size(), 9), Z_OK);
    deflated.resize(size);
    zeros = Bytes();
    const auto body = [&](const std::string& fields) {
        Bytes b(fields.begin(), fields.end());
        b.insert(b.end(), deflated.begin(), deflated.end());
        return b;
    };
    Bytes chunks;
    for (int i = 0; i < 14; ++i) png_craft::Chunk(&chunks, "zTXt", body(std::string("Comment\0\0", 9)));
    png_craft::Chunk(&chunks, "iTXt", body(std::string("Comment\0\1\0\0\0", 13)));
    png_craft::Chunk(&chunks, "iCCP", body(std::string("icc\0\0", 5)));
    const std::string page = folder + "/SPARK/page-00000.png";
    Bytes png = sticonv_test::read_bytes(page);
    ASSERT_GT(png.size(), 33u);
    png.insert(png.begin() + 33, chunks.begin(), chunks.end());  // after the signature and IHDR
    sticonv_test::write_bytes(page, png);

    const sticonv_test::ProgramResult result =
        sticonv_test::run_sticonv({"import", folder + "/SPARK", folder + "/BACK.STI"}, folder);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(sticonv_test::read_bytes(folder + "/BACK.STI"), original);
    if (sticonv_test::testing_windows_build()) return;
    struct rusage usage;
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 256L * 1024) << "KiB at the peak of the programs run";
}

}  // namespace
