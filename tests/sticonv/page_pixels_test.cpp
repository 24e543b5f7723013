// The import's pixel rules, one row per case: indexed PNGs with the file's
// palette keep their indices; everything else maps by exact colour; alpha
// below 128 is transparent, from 128 opaque; what cannot be stored exactly
// is refused, naming the pixel.
#include <gtest/gtest.h>

#include <string>

#include "page_pixels.h"
#include "sticonv_support.h"

namespace {

using sticonv::Bytes;
using sticonv::PngImage;

// test_palette with two changes: entry 0 holds a colour of its own, and
// entry 9 repeats entry 4, as real palettes repeat colours.
Bytes palette_with_repeat() {
    // Both changes make a mistake visible. With a colour of its own in entry 0, a search that
    // wrongly includes entry 0 finds a match where a refusal is expected; with entry 9 equal to
    // entry 4, a search by colour gives 4 where a kept index gives 9.
    Bytes p = sti_test::test_palette();
    p[0] = p[1] = p[2] = 77;
    // Entry n starts at byte 3n, so 27 is entry 9 and 12 is entry 4.
    for (int c = 0; c < 3; ++c) p[27 + c] = p[12 + c];
    return p;
}

// Gives four bytes, red, green, blue and alpha, as one pixel for rgba().
Bytes colour(const Bytes& palette, int index, uint8_t alpha = 255) {
    return {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2], alpha};
}

PngImage indexed(uint32_t width, const Bytes& palette, const Bytes& indices, const Bytes& alpha = {}) {
    PngImage png;
    png.width = width;
    png.height = (uint32_t)(indices.size() / width);
    png.indexed = true;
    png.colourType = SPNG_COLOR_TYPE_INDEXED;
    png.palette = palette;
    png.alpha = alpha;
    png.samples = indices;
    return png;
}

PngImage rgba(uint32_t width, const std::vector<Bytes>& pixels) {
    PngImage png;
    png.width = width;
    png.height = (uint32_t)(pixels.size() / width);
    png.colourType = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    for (const Bytes& p : pixels) png.samples.insert(png.samples.end(), p.begin(), p.end());
    return png;
}

TEST(PagePixels, IndicesOrExactColoursOrARefusal) {
    const Bytes pal = palette_with_repeat();
    const Bytes shortPal(pal.begin(), pal.begin() + 3 * 12);
    Bytes swapped = pal;  // entries 2 and 3 change places: no longer the file's palette
    for (int c = 0; c < 3; ++c) std::swap(swapped[6 + c], swapped[9 + c]);
    const Bytes stranger = {1, 2, 3};
    struct Case {
        const char* name;
        PngImage png;
        Bytes indices;      // expected when the page is accepted
        size_t decided;     // partly transparent pixels counted
        const char* error;  // expected refusal, else null
    } const cases[] = {
        {"the file's palette keeps repeated colours' indices; without tRNS index 0 stays",
         indexed(3, pal, {9, 4, 0, 255, 1, 9}),
         {9, 4, 0, 255, 1, 9},
         0,
         nullptr},
        {"a shorter palette keeps indices too", indexed(2, shortPal, {11, 9, 0, 4}), {11, 9, 0, 4}, 0, nullptr},
        {"the file's palette: tRNS below 128 gives 0, from 128 keeps the index",
         indexed(4, pal, {7, 3, 6, 0}, {0, 255, 255, 128, 255, 255, 127, 0}),
         {0, 3, 0, 0},
         2,
         nullptr},
        {"the file's palette: an index 0 that tRNS calls opaque takes its colour's index",
         indexed(2, shortPal, {0, 4}, {255}),
         {},
         0,
         "pixel at x 0, y 0 has colour (77, 77, 77), which palette entries 1 to 255 do not hold"
         "; 1 pixel of 1 colour is outside entries 1 to 255 (use --nearest)"},
        {"another palette maps by colour, to the lowest index",
         indexed(4, swapped, {2, 3, 9, 4}),
         {3, 2, 4, 4},
         0,
         nullptr},
        {"another palette's transparent entry gives 0",
         indexed(2, swapped, {1, 2}, {255, 255, 0}),
         {1, 0},
         0,
         nullptr},
        {"another palette's partly transparent entry, opaque from 128",
         indexed(3, swapped, {1, 2, 3}, {255, 255, 128, 127}),
         {1, 3, 0},
         2,
         nullptr},
        {"an index past the PNG's palette",
         indexed(2, shortPal, {1, 2, 3, 12}),
         {},
         0,
         "pixel at x 1, y 1 has index 12, past the PNG's palette of 12 colours"},
        {"RGBA by colour; transparent of any colour gives 0",
         rgba(2, {colour(pal, 9), colour(pal, 200), {1, 2, 3, 0}, colour(pal, 0, 0)}),
         {4, 200, 0, 0},
         0,
         nullptr},
        {"a colour the palette lacks",
         rgba(3, {colour(pal, 1), colour(pal, 2), colour(pal, 3), colour(pal, 1), colour(pal, 1), {1, 2, 3, 255}}),
         {},
         0,
         "pixel at x 2, y 1 has colour (1, 2, 3), which palette entries 1 to 255 do not hold"
         "; 1 pixel of 1 colour is outside entries 1 to 255 (use --nearest)"},
        {"a colour the palette lacks, opaque by the rule",
         rgba(2, {colour(pal, 1, 1), {1, 2, 3, 200}}),
         {},
         0,
         "pixel at x 1, y 0 has colour (1, 2, 3) with alpha 200 (opaque from 128), which palette entries 1 to 255 "
         "do not hold"
         "; 1 pixel of 1 colour is outside entries 1 to 255 (use --nearest)"},
        {"entry 0's colour is not a colour for opaque pixels",
         rgba(1, {colour(pal, 0)}),
         {},
         0,
         "pixel at x 0, y 0 has colour (77, 77, 77), which palette entries 1 to 255 do not hold"
         "; 1 pixel of 1 colour is outside entries 1 to 255 (use --nearest)"},
        {"every pixel outside counted, the first named",
         rgba(3, {colour(pal, 1), {1, 2, 3, 255}, {4, 5, 6, 200}, {1, 2, 3, 255}, colour(pal, 0, 0), {4, 5, 6, 255}}),
         {},
         0,
         "pixel at x 1, y 0 has colour (1, 2, 3), which palette entries 1 to 255 do not hold; 4 pixels of 2 colours "
         "are outside entries 1 to 255 (use --nearest)"},
        {"partly transparent RGBA", rgba(2, {colour(pal, 5, 254), colour(pal, 5, 1)}), {5, 0}, 2, nullptr},
        {"indexed PNG of a stranger's colour",
         indexed(1, stranger, {0}),
         {},
         0,
         "pixel at x 0, y 0 has colour (1, 2, 3), which palette entries 1 to 255 do not hold"
         "; 1 pixel of 1 colour is outside entries 1 to 255 (use --nearest)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes indices;
        std::string error;
        sticonv::PixelCounts counts;
        counts.decided = 99;
        const bool ok = sticonv::map_page(c.png, pal.data(), false, &indices, &counts, &error);
        if (c.error == nullptr) {
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(indices, c.indices);
            EXPECT_EQ(counts.decided, c.decided);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, c.error);
        }
    }
}

}  // namespace
