// The one PNG reader, on both builds, from memory and from a file: text and
// colour-profile chunks are never read, the caller's size check comes
// before any allocation, and a header's claim is not what is allocated.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "picture/png_io.h"
#include "png_craft.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {

using png_craft::Bytes;

// Reads `png` with `reading`, from memory or from a file.
picture::PngRead read(const Bytes& png, const picture::PngReading& reading, bool fromFile, picture::PngImage* image,
                      std::string* error) {
    picture::PngInput input;
    if (!fromFile) {
        input.data = png.data();
        input.size = png.size();
        return picture::read_png(input, reading, image, error);
    }
    const std::string path = std::string(STI_TEST_WORK_DIR) + "/picture_read.png";
    FILE* file = fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) return picture::PngRead::failed;
    fwrite(png.data(), 1, png.size(), file);
    fclose(file);
    input.file = fopen(path.c_str(), "rb");
    const picture::PngRead result = picture::read_png(input, reading, image, error);
    fclose(input.file);
    remove(path.c_str());
    return result;
}

// `png` with a chunk of `type` and `body` put after its header (IHDR) and
// another before its end (IEND).
Bytes with_chunks(const Bytes& png, const char* type, const Bytes& body) {
    Bytes chunk;
    png_craft::Chunk(&chunk, type, body);
    const size_t afterHeader = 8 + 12 + 13, beforeEnd = png.size() - 12;
    Bytes out = png;
    out.insert(out.begin() + (long)beforeEnd, chunk.begin(), chunk.end());
    out.insert(out.begin() + (long)afterHeader, chunk.begin(), chunk.end());
    return out;
}

// `text` after a chunk's `fields`, the text deflated (in stored blocks)
// where `compressed`.
Bytes chunk_body(const std::string& fields, bool compressed, const Bytes& text) {
    Bytes body(fields.begin(), fields.end());
    const Bytes data = compressed ? png_craft::Stored(text) : text;
    body.insert(body.end(), data.begin(), data.end());
    return body;
}

// Text and colour profiles pass unread, wherever they are: the picture
// reads as without them, in both forms, though each holds more than the
// limits let a reader keep.
TEST(PngRead, TextAndColourProfilesAreNeverRead) {
    const Bytes plte = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    const Bytes plain = png_craft::Make(3, 1, 3, 8, {0, 2, 1, 0}, plte, {0, 128});
    const Bytes text(5000, 'a');
    const struct {
        const char* type;
        Bytes body;
    } chunks[] = {
        {"tEXt", chunk_body(std::string("Comment\0", 8), false, text)},
        {"zTXt", chunk_body(std::string("Comment\0\0", 9), true, text)},
        {"iTXt", chunk_body(std::string("Comment\0\1\0\0\0", 13), true, text)},
        {"iCCP", chunk_body(std::string("icc\0\0", 5), true, text)},
    };
    for (const auto& c : chunks) {
        const Bytes png = with_chunks(plain, c.type, c.body);
        for (bool fromFile : {false, true}) {
            SCOPED_TRACE(std::string(c.type) + (fromFile ? ", from a file" : ", from memory"));
            picture::PngReading reading;
            reading.largestChunk = 1000;
            reading.chunkCache = 4000;
            picture::PngImage image;
            std::string error;
            ASSERT_EQ(read(png, reading, fromFile, &image, &error), picture::PngRead::done) << error;
            EXPECT_TRUE(image.indexed);
            EXPECT_EQ(image.samples, (Bytes{2, 1, 0}));
            EXPECT_EQ(image.palette, plte);
            EXPECT_EQ(image.alpha, (Bytes{0, 128}));

            reading.samples = picture::PngSamples::file_channels;
            ASSERT_EQ(read(png, reading, fromFile, &image, &error), picture::PngRead::done) << error;
            EXPECT_EQ(image.channels, 4);
            EXPECT_EQ(image.samples, (Bytes{70, 80, 90, 255, 40, 50, 60, 128, 10, 20, 30, 0}));
        }
    }
}

// The caller's check sees the header's size before anything is allocated,
// and its refusal is the message; a header it lets through whose data ends
// after one row costs memory for that row, not for the 1 GiB it claims.
TEST(PngRead, AHeadersClaimIsNotWhatIsAllocated) {
    Bytes row(1 + 16384 * 4, 9);
    row[0] = 0;
    Bytes idat = png_craft::Stored(row);
    idat.resize(idat.size() - 4);  // no end of the stream
    const Bytes png = png_craft::Make(16384, 16384, 6, 8, {}, {}, {}, idat);
    for (picture::PngSamples samples : {picture::PngSamples::indices_or_rgba, picture::PngSamples::file_channels}) {
        for (bool fromFile : {false, true}) {
            SCOPED_TRACE(std::string(samples == picture::PngSamples::file_channels ? "channels" : "indices or RGBA") +
                         (fromFile ? ", from a file" : ", from memory"));
            picture::PngReading reading;
            reading.samples = samples;
            std::vector<std::string> asked;
            reading.checkSize = [&](uint32_t width, uint32_t height) {
                asked.push_back(std::to_string(width) + " x " + std::to_string(height));
                return width > 20000 ? std::string("too wide") : std::string();
            };
            picture::PngImage image;
            std::string error;
            EXPECT_EQ(read(png, reading, fromFile, &image, &error), picture::PngRead::failed);
            EXPECT_EQ(error.rfind("damaged PNG: ", 0), 0u) << error;
            EXPECT_EQ(asked, std::vector<std::string>{"16384 x 16384"});

            const Bytes wide = png_craft::Make(20001, 1, 0, 8, Bytes(20002, 0));
            EXPECT_EQ(read(wide, reading, fromFile, &image, &error), picture::PngRead::refused_size);
            EXPECT_EQ(error, "too wide");
        }
    }
#ifndef _WIN32
    struct rusage usage;
    ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 256L * 1024) << "KiB at the peak";
#endif
}

#ifndef _WIN32
// libspng's chunk limits come from the caller: ancillary chunks it keeps
// past them refuse the file. (The Windows build's component keeps no such
// chunk for the reader.)
TEST(PngRead, ChunksPastTheLimitsAreRefused) {
    Bytes exif = {'M', 'M', 0, '*'};
    exif.resize(5000);
    const Bytes png = with_chunks(png_craft::Make(1, 1, 0, 8, {0, 7}), "eXIf", exif);
    picture::PngReading reading;
    picture::PngImage image;
    std::string error;
    reading.largestChunk = 1000;
    reading.chunkCache = 4000;
    EXPECT_EQ(read(png, reading, false, &image, &error), picture::PngRead::failed);
    EXPECT_EQ(error, "damaged PNG: reached chunk/cache limits");
}
#endif

}  // namespace
