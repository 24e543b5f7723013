// Damaged PNGs read one way on both builds (this program runs natively and
// under Wine): every chunk rule refuses in its own words, from memory and
// from a file, in both forms of samples, whether or not the reader reads
// to IEND; what follows IEND is not read; a file cut short after its
// pixels is taken only by a reader that stops at the last row.
#include "png_damage.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "picture/png_io.h"

namespace {

using png_damage::Bytes;
using png_damage::Header;
using png_damage::Inserted;
using png_damage::Png;

// How one read ended: "" when it read, else its message.
std::string read(const Bytes& png, const picture::PngReading& reading, bool fromFile, picture::PngImage* image) {
    picture::PngInput input;
    FILE* file = nullptr;
    // One file for each test, which CTest may run at the same time.
    const std::string path = std::string(STI_TEST_WORK_DIR) + "/" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".PNG";
    if (fromFile) {
        file = fopen(path.c_str(), "wb");
        if (file == nullptr) return "cannot write " + path;
        fwrite(png.data(), 1, png.size(), file);
        fclose(file);
        file = fopen(path.c_str(), "rb");
        input.file = file;
    } else {
        input.data = png.data();
        input.size = png.size();
    }
    std::string error;
    const picture::PngRead result = picture::read_png(input, reading, image, &error);
    if (file != nullptr) fclose(file);
    remove(path.c_str());
    if (result == picture::PngRead::done) return std::string();
    return error.empty() ? std::string("refused without a word") : error;
}

// Every way of reading `png` gives `refusal` ("" for none; `lastRowRefusal`
// where the reader stops at the last row), and where it reads, the 2 x 1
// picture of pixels 0 and 1 with pixel 0 transparent or not.
void expect_read_alike(const Bytes& png, const std::string& refusal, const std::string& lastRowRefusal,
                       bool firstTransparent) {
    for (bool toTheEnd : {true, false})
        for (bool fromFile : {false, true})
            for (picture::PngSamples samples :
                 {picture::PngSamples::indices_or_rgba, picture::PngSamples::file_channels}) {
                SCOPED_TRACE(std::string(toTheEnd ? "to IEND" : "to the last row") +
                             (fromFile ? ", from a file" : ", from memory") +
                             (samples == picture::PngSamples::file_channels ? ", channels" : ", indices"));
                picture::PngReading reading;
                reading.toTheEnd = toTheEnd;
                reading.samples = samples;
                picture::PngImage image;
                const std::string outcome = read(png, reading, fromFile, &image);
                ASSERT_EQ(outcome, toTheEnd ? refusal : lastRowRefusal);
                if (!outcome.empty()) continue;
                const uint8_t alpha = firstTransparent ? 0 : 255;
                if (samples == picture::PngSamples::indices_or_rgba) {
                    EXPECT_EQ(image.samples, (Bytes{0, 1}));
                    EXPECT_EQ(image.palette, png_damage::kPalette);
                    EXPECT_EQ(image.alpha, firstTransparent ? Bytes{0} : Bytes{});
                } else if (firstTransparent) {
                    EXPECT_EQ(image.samples, (Bytes{10, 10, 10, alpha, 20, 20, 20, 255}));
                } else {
                    EXPECT_EQ(image.samples, (Bytes{10, 10, 10, 20, 20, 20}));
                }
            }
}

TEST(PngDamage, EveryToolsCasesReadOneWay) {
    for (const png_damage::Case& c : png_damage::Cases()) {
        SCOPED_TRACE(c.name);
        expect_read_alike(c.png, c.refusal, c.refusal, c.firstTransparent);
    }
}

// `png` with the checksum of the chunk that begins at `at` broken.
Bytes with_bad_checksum(Bytes png, size_t at) {
    const size_t length = (size_t)png[at] << 24 | (size_t)png[at + 1] << 16 | (size_t)png[at + 2] << 8 | png[at + 3];
    png[at + 8 + length] ^= 1;
    return png;
}

// The rules the shared cases leave out, each refused by name the same way
// by both kinds of reader.
TEST(PngDamage, EveryRuleRefusesByName) {
    const Bytes rows = png_craft::Stored(png_damage::Rows());
    const Bytes grey = png_craft::Stored({0, 5, 6}), rgba = png_craft::Stored({0, 1, 2, 3, 4, 5, 6, 7, 8});
    const Bytes plain = Inserted(4, {});
    // Where the third chunk begins: after the signature, IHDR and PLTE.
    const size_t third = 8 + 25 + 18, idatSize = 12 + rows.size();
    Bytes header = Header();
    header.push_back(0);
    Bytes interlace = Header();
    interlace[12] = 2;
    Bytes hugeChunk = Inserted(2, {{"tIME", {}}});
    hugeChunk[third] = 0xFF;  // the tIME chunk's length
    const auto with_header = [&](const Bytes& ihdr) { return Png({{"IHDR", ihdr}, {"IDAT", grey}, {"IEND", {}}}); };
    const struct {
        const char* name;
        Bytes png;
        const char* refusal;
    } cases[] = {
        {"a first chunk other than IHDR", Png({{"tEXt", {'a', 0}}, {"IHDR", Header()}, {"IEND", {}}}),
         "damaged PNG: its first chunk is not a header (IHDR)"},
        {"an IHDR of 14 bytes", Png({{"IHDR", header}, {"IEND", {}}}),
         "damaged PNG: its header (IHDR) is 14 bytes, not 13"},
        {"a width of 0", with_header(Header(0, 1, 8, 0)),
         "damaged PNG: its header (IHDR) gives a width or height of 0"},
        {"a height of 2^31", with_header(Header(1, 0x80000000u, 8, 0)),
         "damaged PNG: its header (IHDR) gives a width or height past 2^31 - 1"},
        {"colour type 7", with_header(Header(2, 1, 8, 7)),
         "damaged PNG: its header (IHDR) gives colour type 7, which PNG does not have"},
        {"indices of 16 bits", with_header(Header(2, 1, 16, 3)),
         "damaged PNG: its header (IHDR) gives a depth of 16 bits, which colour type 3 cannot have"},
        {"interlace method 2", with_header(interlace),
         "damaged PNG: its header (IHDR) names interlace method 2, which PNG does not have"},
        {"a second IHDR", Inserted(1, {{"IHDR", Header()}}), "damaged PNG: a second header (IHDR)"},
        {"a PLTE of 7 bytes", Png({{"IHDR", Header()}, {"PLTE", {1, 2, 3, 4, 5, 6, 7}}, {"IDAT", rows}, {"IEND", {}}}),
         "damaged PNG: PLTE of 7 bytes, not 1 to 256 entries of 3 bytes"},
        {"3 entries for indices of 1 bit",
         Png({{"IHDR", Header(2, 1, 1, 3)},
              {"PLTE", Bytes(9, 1)},
              {"IDAT", png_craft::Stored({0, 0x40})},
              {"IEND", {}}}),
         "damaged PNG: PLTE has 3 entries, more than 1-bit indices can name"},
        {"a PLTE in a grey picture",
         Png({{"IHDR", Header(2, 1, 8, 0)}, {"PLTE", png_damage::kPalette}, {"IDAT", grey}, {"IEND", {}}}),
         "damaged PNG: a PLTE chunk in a grey picture"},
        {"a PLTE after IDAT in an RGBA picture",
         Png({{"IHDR", Header(2, 1, 8, 6)}, {"IDAT", rgba}, {"PLTE", png_damage::kPalette}, {"IEND", {}}}),
         "damaged PNG: a PLTE chunk after the image data (IDAT)"},
        {"a tRNS in an RGBA picture",
         Png({{"IHDR", Header(2, 1, 8, 6)}, {"tRNS", {0, 1, 0, 2, 0, 3}}, {"IDAT", rgba}, {"IEND", {}}}),
         "damaged PNG: a tRNS chunk in a picture with an alpha channel"},
        {"a grey tRNS of 4 bytes",
         Png({{"IHDR", Header(2, 1, 8, 0)}, {"tRNS", {0, 5, 0, 6}}, {"IDAT", grey}, {"IEND", {}}}),
         "damaged PNG: tRNS of 4 bytes for a grey picture, not 2"},
        {"an RGB tRNS of 2 bytes",
         Png({{"IHDR", Header(1, 1, 8, 2)}, {"tRNS", {0, 5}}, {"IDAT", png_craft::Stored({0, 1, 2, 3})}, {"IEND", {}}}),
         "damaged PNG: tRNS of 2 bytes for an RGB picture, not 6"},
        {"a grey tRNS after IDAT", Png({{"IHDR", Header(2, 1, 8, 0)}, {"IDAT", grey}, {"tRNS", {0, 5}}, {"IEND", {}}}),
         "damaged PNG: a tRNS chunk after the image data (IDAT)"},
        {"no IDAT", Png({{"IHDR", Header()}, {"PLTE", png_damage::kPalette}, {"IEND", {}}}),
         "damaged PNG: no image data (IDAT) before its end (IEND)"},
        {"an IEND that is not empty", Inserted(3, {{"IEND", {0}}}), "damaged PNG: its end chunk (IEND) is not empty"},
        {"a chunk type with a digit", Inserted(2, {{"ab1D", {1}}}),
         "damaged PNG: a chunk whose type is not four letters"},
        {"a chunk of 4278190080 bytes", hugeChunk,
         "damaged PNG: its tIME chunk claims 4278190080 bytes, more than a chunk may hold"},
        {"a wrong checksum in IDAT", with_bad_checksum(plain, third),
         "damaged PNG: the checksum of its IDAT chunk is wrong"},
        {"a wrong checksum in IEND", with_bad_checksum(plain, plain.size() - 12),
         "damaged PNG: the checksum of its IEND chunk is wrong"},
        {"a wrong checksum after the pixels", with_bad_checksum(Inserted(3, {{"tIME", Bytes(7, 1)}}), third + idatSize),
         "damaged PNG: the checksum of its tIME chunk is wrong"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_read_alike(c.png, c.refusal, c.refusal, false);
    }
}

// A file that ends after its pixels, without IEND, reads only where the
// reader stops at the last row; text is passed over unread, its checksum
// too; a size refusal and the 16-bit one come as the header does, before
// damage further on.
TEST(PngDamage, WhatEachReaderJudgesAndWhen) {
    const Bytes whole = Inserted(4, {});
    const Bytes noEnd(whole.begin(), whole.end() - 12);
    expect_read_alike(noEnd, "damaged PNG: the file ends before its end chunk (IEND)", "", false);
    Bytes text = Inserted(3, {{"tEXt", {'a', 0, 'b'}}});
    text[text.size() - 12 - 4] ^= 1;  // the text chunk's checksum
    expect_read_alike(text, "", "", false);

    const Bytes damagedAfter = Inserted(2, {{"PLTE", png_damage::kPalette}});
    picture::PngReading reading;
    reading.checkSize = [](uint32_t width, uint32_t height) {
        return std::to_string(width) + " x " + std::to_string(height) + " is too large";
    };
    picture::PngImage image;
    std::string error;
    picture::PngInput input;
    input.data = damagedAfter.data();
    input.size = damagedAfter.size();
    EXPECT_EQ(picture::read_png(input, reading, &image, &error), picture::PngRead::refused_size);
    EXPECT_EQ(error, "2 x 1 is too large");
    const Bytes deep =
        Png({{"IHDR", Header(1, 1, 16, 0)}, {"tRNS", {0}}, {"IDAT", png_craft::Stored({0, 0, 0})}, {"IEND", {}}});
    input.data = deep.data();
    input.size = deep.size();
    EXPECT_EQ(picture::read_png(input, picture::PngReading(), &image, &error), picture::PngRead::failed);
    EXPECT_EQ(error, "16-bit PNG: its samples cannot be read exactly; save it with 8 bits per channel");
}

}  // namespace
