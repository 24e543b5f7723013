// The page dialog's portable kernels: the listed pages and their texts,
// the initial selection, the preview's size and its pixel fill. On Windows
// also MakePreview's real bitmap.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "plugin/page_dialog.h"
#include "plugin/page_dialog_win.h"
#include "sti_builder.h"

using sti_test::Bytes;
using sti_test::StiBuilder;

namespace {

// Checks the parts of the page dialog that need no window: which sub-images are listed and under
// what text, how large a preview becomes, and how its pixels are decoded and written. The tests
// build an STI file in memory with StiBuilder, and Parsed turns it into a StiImage that it frees
// at the end of the scope. The image is zeroed before parsing because a failed parse is only
// reported, and the destructor still runs on it. The kernels are then called on that image
// directly; on Windows the last test goes through MakePreview, which yields a real bitmap.
struct Parsed {
    StiImage image;
    explicit Parsed(const Bytes& file) {
        memset(&image, 0, sizeof image);
        char error[256] = {0};
        EXPECT_EQ(sti_parse(file.data(), file.size(), &image, error, sizeof error), 1) << error;
    }
    ~Parsed() { sti_free(&image); }
};

// Sub-images 0 (32 x 48), 1 (0 x 0) and 2 (16 x 16).
Bytes ThreePages() {
    StiBuilder b;
    b.addPage(32, 48, Bytes(32 * 48, 5));
    b.addSub(0, 0, {});
    b.addPage(16, 16, Bytes(16 * 16, 6));
    return b.build();
}

// The text is copied into a string before the local buffer goes out of scope.
std::string Text(const StiImage* image, uint32_t index) {
    char text[pageTextCapacity];
    FormatPageText(image, index, text, sizeof text);
    return text;
}

}  // namespace

TEST(PageDialog, ListsNonEmptyPagesWithTheirSizes) {
    Parsed p(ThreePages());
    const StiImage* image = &p.image;
    EXPECT_TRUE(IsListedPage(image, 0));
    EXPECT_FALSE(IsListedPage(image, 1));
    EXPECT_TRUE(IsListedPage(image, 2));
    // Index 3 is one past the table; it must give false rather than read beyond the three entries.
    EXPECT_FALSE(IsListedPage(image, 3));
    EXPECT_EQ(Text(image, 0), "0:  32 x 48");
    // The number shown is the sub-image's index in the file, not its position in the list: page 2
    // reads "2:" although it is the second line.
    EXPECT_EQ(Text(image, 2), "2:  16 x 16");
    // Position in the list; unlisted pages have none (the dialog then
    // selects position 0).
    EXPECT_EQ(PageListPosition(image, 0), 0);
    EXPECT_EQ(PageListPosition(image, 2), 1);
    EXPECT_EQ(PageListPosition(image, 1), -1);
    EXPECT_EQ(PageListPosition(image, 3), -1);
    EXPECT_EQ(PageListPosition(image, -1), -1);
}

TEST(PageDialog, WidthOrHeightZeroIsNotListed) {
    StiBuilder b;
    b.addSub(0, 5, Bytes(5, 0));
    b.addSub(7, 0, {});
    // 65535 is the largest width a 16-bit field holds, so this also tries a long page text.
    b.addPage(65535, 1, Bytes(65535, 1));
    Parsed p(b.build());
    EXPECT_FALSE(IsListedPage(&p.image, 0));
    EXPECT_FALSE(IsListedPage(&p.image, 1));
    EXPECT_EQ(PageListPosition(&p.image, 2), 0);
    EXPECT_EQ(Text(&p.image, 2), "2:  65535 x 1");
}

TEST(PageDialog, PreviewKeepsTheAspectRatio) {
    struct Case {
        uint32_t w, h;
        int32_t maxW, maxH;
        int32_t expectW, expectH;
    };
    // The smaller of the two ratios applies to both sides. For 640 x 480 in 200 x 180 they are
    // 0.3125 and 0.375, so the height becomes 480 * 0.3125 = 150.
    const Case cases[] = {
        {640, 480, 200, 180, 200, 150},
        {1, 1, 200, 180, 180, 180},      // small pages are enlarged
        {1000, 1, 200, 180, 200, 1},     // 0.2 rows raised to 1
        {1, 1000, 200, 180, 1, 180},
        {30000, 30000, 177, 168, 168, 168},
        {5, 5, 0, 0, 1, 1},              // no room at all
    };
    for (const Case& c : cases) {
        int32_t w = 0, h = 0;
        ScalePreview(c.w, c.h, c.maxW, c.maxH, &w, &h);
        EXPECT_EQ(w, c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.expectH) << c.w << "x" << c.h;
    }
}

TEST(PageDialog, FillWritesBlueGreenRedWithZeroedRowPadding) {
    const uint32_t w = 3, h = 2;
    Bytes palette = sti_test::test_palette();
    Bytes indices = {0, 1, 255, 7, 8, 9};
    // An assertion that stops the test, because the loops below use 12 as the row length.
    ASSERT_EQ(PreviewStride(w), 12u);  // 9 bytes padded to 12
    EXPECT_EQ(PreviewStride(4), 12u);
    EXPECT_EQ(PreviewStride(1), 4u);
    // The filler is not zero, so padding bytes that are never written would be noticed.
    Bytes bits(PreviewStride(w) * h, 0xAA);
    FillPreviewBits(indices.data(), w, h, palette.data(), bits.data());
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* colour = &palette[3 * indices[y * w + x]];
            // The palette is stored red first and the bitmap blue first, and rows keep the page's
            // order from the top. Pixel (2, 1) has index 9 and lands at byte 1 * 12 + 3 * 2 = 18.
            const uint8_t* out = &bits[y * 12 + 3 * x];
            EXPECT_EQ(out[0], colour[2]);
            EXPECT_EQ(out[1], colour[1]);
            EXPECT_EQ(out[2], colour[0]);
        }
        for (uint32_t pad = 9; pad < 12; ++pad) EXPECT_EQ(bits[y * 12 + pad], 0) << y;
    }
}

TEST(PageDialog, PreviewIndicesOnlyForDecodablePages) {
    StiBuilder b;
    Bytes page = {1, 0, 3, 4, 0, 6};
    b.addPage(3, 2, page);
    b.addSub(0, 0, {});
    // The file still parses, as Parsed expects; the broken stream shows only when this page is
    // decoded.
    b.addSub(4, 1, {0x05, 1, 2});  // literal run cut short
    Parsed p(b.build());
    uint8_t* indices = DecodePreviewIndices(&p.image, 0);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(Bytes(indices, indices + 6), page);
    // The caller owns the returned buffer and releases it with free.
    free(indices);
    // Three different reasons for null: a page without size, a stream that cannot be decoded, and
    // an index past the table.
    EXPECT_EQ(DecodePreviewIndices(&p.image, 1), nullptr);
    EXPECT_EQ(DecodePreviewIndices(&p.image, 2), nullptr);
    EXPECT_EQ(DecodePreviewIndices(&p.image, 3), nullptr);
}

#ifdef _WIN32
TEST(PageDialog, MakePreviewScalesWholePixels) {
    // Two columns of different colours, 2 x 1, shown in 200 x 180: 200 x 100
    // with the left half one colour and the right half the other.
    StiBuilder b;
    b.addPage(2, 1, Bytes{3, 200});
    b.addSub(0, 0, {});
    Parsed p(b.build());
    HBITMAP preview = MakePreview(&p.image, 0, 200, 180);
    ASSERT_NE(preview, nullptr);
    DIBSECTION section;
    // GetObject fills a whole DIBSECTION only for a bitmap made as a DIB section; the size check
    // must pass before bmBits is read.
    ASSERT_EQ(GetObjectA(preview, sizeof section, &section), (int)sizeof section);
    EXPECT_EQ(section.dsBm.bmWidth, 200);
    EXPECT_EQ(section.dsBm.bmHeight, 100);
    EXPECT_EQ(section.dsBm.bmBitsPixel, 24);
    const uint8_t* bits = (const uint8_t*)section.dsBm.bmBits;
    Bytes palette = sti_test::test_palette();
    // The single source row fills all 100 lines, so the first and last must look the same
    // whichever way up the bitmap is stored.
    for (int y : {0, 99}) {
        const uint8_t* row = bits + y * section.dsBm.bmWidthBytes;
        // Each source pixel becomes 100 columns; 99 and 100 sit on either side of the border,
        // where an error of one column would show.
        for (int x : {0, 99, 100, 199}) {
            const uint8_t* colour = &palette[3 * (x < 100 ? 3 : 200)];
            EXPECT_EQ(row[3 * x], colour[2]) << x;
            EXPECT_EQ(row[3 * x + 1], colour[1]) << x;
            EXPECT_EQ(row[3 * x + 2], colour[0]) << x;
        }
    }
    // The pixel memory belongs to the bitmap, so it is deleted only after the last read through
    // bits.
    DeleteObject(preview);
    EXPECT_EQ(MakePreview(&p.image, 1, 200, 180), nullptr);
}
#endif
