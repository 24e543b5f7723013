// The block walks of the Windows build's PNG and GIF code, plain code run
// on both builds: the walk over a PNG's chunks, and the GIF block walk
// that leaves one colour table.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "picture/gif_blocks.h"
#include "picture/png_chunks.h"

namespace {

using picture::Bytes;

// A chunk with a zero checksum: the walk does not check checksums.
void put_chunk(Bytes* png, const char* type, const Bytes& body) {
    const uint32_t n = (uint32_t)body.size();
    png->insert(png->end(), {(uint8_t)(n >> 24), (uint8_t)(n >> 16), (uint8_t)(n >> 8), (uint8_t)n});
    png->insert(png->end(), type, type + 4);
    png->insert(png->end(), body.begin(), body.end());
    png->insert(png->end(), 4, 0);
}

Bytes png_of(const std::vector<std::pair<const char*, Bytes>>& chunks) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const auto& c : chunks) put_chunk(&png, c.first, c.second);
    return png;
}

TEST(PngChunks, ColourSpaceChunksGoAndEverythingElseStays) {
    const Bytes ihdr(13, 1), plte(6, 2), idat(5, 3);
    Bytes png = png_of({{"IHDR", ihdr}, {"sRGB", {0}}, {"gAMA", {0, 0, 177, 143}}, {"cHRM", Bytes(32, 4)},
                        {"iCCP", Bytes(9, 5)}, {"PLTE", plte}, {"tRNS", {0}}, {"IDAT", idat}, {"IEND", {}}});
    picture::drop_colour_space_chunks(&png);
    EXPECT_EQ(png, png_of({{"IHDR", ihdr}, {"PLTE", plte}, {"tRNS", {0}}, {"IDAT", idat}, {"IEND", {}}}));
    picture::PngChunk chunk;
    ASSERT_TRUE(picture::find_png_chunk(png.data(), png.size(), "PLTE", &chunk));
    EXPECT_EQ(Bytes(chunk.body, chunk.body + chunk.length), plte);
    EXPECT_FALSE(picture::find_png_chunk(png.data(), png.size(), "gAMA", &chunk));

    // A chunk that claims more than the file holds ends the walk; nothing
    // is dropped from a file that does not walk to its end.
    Bytes cut = png_of({{"IHDR", ihdr}, {"gAMA", {0, 0, 177, 143}}, {"PLTE", plte}});
    cut.resize(cut.size() - 3);
    const Bytes before = cut;
    EXPECT_FALSE(picture::find_png_chunk(cut.data(), cut.size(), "PLTE", &chunk));
    picture::drop_colour_space_chunks(&cut);
    EXPECT_EQ(cut, before);
}

// A GIF of a 2-entry global table and frames whose local tables are given.
Bytes gif_of(const Bytes& global, const std::vector<Bytes>& locals) {
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0};
    gif.reserve(gif.size() + global.size() + 30 * locals.size() + 1);
    gif.insert(gif.end(), global.begin(), global.end());
    for (const Bytes& local : locals) {
        gif.insert(gif.end(), {0x21, 0xF9, 4, 9, 10, 0, 0, 0});  // a graphic control block
        gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, (uint8_t)(local.empty() ? 0 : 0x80)});
        gif.insert(gif.end(), local.begin(), local.end());
        gif.insert(gif.end(), {2, 2, 0x4C, 0x01, 0});  // code size, one sub-block, end
    }
    gif.push_back(0x3B);
    return gif;
}

TEST(GifBlocks, LocalTablesThatRepeatTheGlobalOneGo) {
    const Bytes global = {1, 2, 3, 4, 5, 6}, other = {1, 2, 3, 4, 5, 7};
    Bytes gif = gif_of(global, {global, other, global});
    ASSERT_TRUE(picture::drop_repeated_colour_tables(&gif));
    EXPECT_EQ(gif, gif_of(global, {{}, other, {}}));

    Bytes cut = gif_of(global, {global});
    cut.resize(cut.size() - 4);
    const Bytes before = cut;
    EXPECT_FALSE(picture::drop_repeated_colour_tables(&cut));
    EXPECT_EQ(cut, before);
}

}  // namespace
