// Reading files through the C interface: every page and fact of a sprite,
// the pictures of the other two forms, the files the codec refuses and
// the calls the interface refuses.
#include <gtest/gtest.h>
#include <string.h>

#include "capi_test_support.h"
#include "sti_builder.h"

namespace {

using capi_test::Block;
using capi_test::Bytes;
using capi_test::File;
using capi_test::OpenFile;
using sti_test::StiBuilder;

struct PageRow {
    uint16_t width;
    uint16_t height;
    int16_t x;
    int16_t y;
    Bytes indices;
};

// Pages at negative and positive offsets, an empty one among them.
const std::vector<PageRow>& SpritePages() {
    static const std::vector<PageRow> pages = {
        {3, 2, -3, 7, {1, 2, 3, 0, 0, 6}},
        {0, 0, 0, 0, {}},
        {4, 3, 12, -20, {9, 4, 12, 0, 1, 2, 3, 5, 0, 0, 200, 201}},
        {1, 1, -32768, 32767, {255}},
    };
    return pages;
}

StiBuilder SpriteBuilder() {
    StiBuilder b;
    for (const PageRow& page : SpritePages()) {
        b.addSub(page.width, page.height, sti_test::etrle_encode(page.indices, page.width, page.height),
                 (uint16_t)page.x, (uint16_t)page.y);
    }
    b.appData = {'A', 'P', 'P', 0, 7};
    b.width = 640;
    b.height = 480;
    b.flags |= 0x01;         // a flag bit outside the pixel form
    b.unpackedSize = 12345;  // as other tools leave it
    return b;
}

TEST(CapiFileRead, ASpriteGivesItsFactsAndEveryPage) {
    const Bytes bytes = SpriteBuilder().build();
    std::string message;
    File file = OpenFile(bytes, &message);
    ASSERT_EQ(message, "");

    StiCapiFileInfo info;
    ASSERT_EQ(SAID(Capi().file_info(file.get(), &info, e)), "");
    EXPECT_EQ(info.form, STI_CAPI_FORM_ETRLE);
    EXPECT_EQ(info.flags, STI_INDEXED | STI_ETRLE | 0x01u);
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 480);
    EXPECT_EQ(info.pictureWidth, 3);
    EXPECT_EQ(info.pictureHeight, 2);
    EXPECT_EQ(info.pageCount, SpritePages().size());
    EXPECT_EQ(info.firstPage, 0);
    EXPECT_EQ(info.bitsPerPixel, 8u);
    EXPECT_EQ(info.paletteColours, 256u);
    EXPECT_EQ(info.appDataSize, 5u);

    const uint8_t* header = nullptr;
    ASSERT_EQ(SAID(Capi().file_header(file.get(), &header, e)), "");
    EXPECT_EQ(Block(header, STI_HEADER_SIZE), Bytes(bytes.begin(), bytes.begin() + STI_HEADER_SIZE));
    const uint8_t* palette = nullptr;
    ASSERT_EQ(SAID(Capi().file_palette(file.get(), &palette, e)), "");
    EXPECT_EQ(Block(palette, STI_PALETTE_SIZE), sti_test::test_palette());
    const uint8_t* appData = nullptr;
    uint64_t appSize = 0;
    ASSERT_EQ(SAID(Capi().file_app_data(file.get(), &appData, &appSize, e)), "");
    EXPECT_EQ(Block(appData, appSize), (Bytes{'A', 'P', 'P', 0, 7}));

    uint32_t at = 0;
    for (uint32_t i = 0; i < SpritePages().size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        const PageRow& want = SpritePages()[i];
        const Bytes stream = sti_test::etrle_encode(want.indices, want.width, want.height);
        StiCapiPageInfo page;
        ASSERT_EQ(SAID(Capi().file_page(file.get(), i, &page, e)), "");
        EXPECT_EQ(page.width, want.width);
        EXPECT_EQ(page.height, want.height);
        EXPECT_EQ(page.x, want.x);
        EXPECT_EQ(page.y, want.y);
        EXPECT_EQ(page.preserved1, (uint16_t)want.x);
        EXPECT_EQ(page.preserved2, (uint16_t)want.y);
        EXPECT_EQ(page.dataOffset, at);
        EXPECT_EQ(page.dataLength, stream.size());
        at += (uint32_t)stream.size();

        const uint8_t* kept = nullptr;
        uint64_t length = 1;
        ASSERT_EQ(SAID(Capi().file_page_stream(file.get(), i, &kept, &length, e)), "");
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(Block(kept, length), stream);

        // One byte more than the page, which must stay as it was.
        Bytes indices(want.indices.size() + 1, 0xEE);
        ASSERT_EQ(SAID(Capi().file_decode_page(file.get(), i, indices.data(), want.indices.size(), e)), "");
        EXPECT_EQ(Bytes(indices.begin(), indices.end() - 1), want.indices);
        EXPECT_EQ(indices.back(), 0xEE);
    }
    Bytes picture(6);
    ASSERT_EQ(SAID(Capi().file_decode_picture(file.get(), picture.data(), picture.size(), e)), "");
    EXPECT_EQ(picture, SpritePages()[0].indices);
}

// The two forms of one picture, and a sprite without a page with a size.
TEST(CapiFileRead, PicturesOfTheOtherForms) {
    const Bytes indices = {0, 1, 2, 250, 0, 9};
    // 5-6-5 values whose colours are (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255).
    const std::vector<uint16_t> rgb565 = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    StiBuilder rgb = StiBuilder::rgb(2, 2, rgb565);
    rgb.appData = {1, 2, 3};
    {
        std::string message;
        File file = OpenFile(StiBuilder::uncompressed(3, 2, indices).build(), &message);
        ASSERT_EQ(message, "");
        StiCapiFileInfo info;
        ASSERT_EQ(SAID(Capi().file_info(file.get(), &info, e)), "");
        EXPECT_EQ(info.form, STI_CAPI_FORM_UNCOMPRESSED);
        EXPECT_EQ(info.pageCount, 0u);
        EXPECT_EQ(info.firstPage, -1);
        EXPECT_EQ(info.pictureWidth, 3);
        EXPECT_EQ(info.pictureHeight, 2);
        Bytes picture(6);
        ASSERT_EQ(SAID(Capi().file_decode_picture(file.get(), picture.data(), picture.size(), e)), "");
        EXPECT_EQ(picture, indices);
    }
    {
        std::string message;
        File file = OpenFile(rgb.build(), &message);
        ASSERT_EQ(message, "");
        StiCapiFileInfo info;
        ASSERT_EQ(SAID(Capi().file_info(file.get(), &info, e)), "");
        EXPECT_EQ(info.form, STI_CAPI_FORM_RGB16);
        EXPECT_EQ(info.bitsPerPixel, 16u);
        EXPECT_EQ(info.paletteColours, 0u);
        EXPECT_EQ(info.appDataSize, 3u);
        Bytes pixels(12);
        ASSERT_EQ(SAID(Capi().file_decode_rgb(file.get(), pixels.data(), pixels.size(), e)), "");
        EXPECT_EQ(pixels, (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
    }
}

// Files the codec refuses, with its message; and a page that does not
// decode, which opens and is refused when it is decoded.
TEST(CapiFileRead, RefusedFilesAndPages) {
    StiBuilder zlib = SpriteBuilder();
    zlib.flags |= STI_ZLIB;
    StiBuilder deep = StiBuilder::rgb(1, 1, {0});
    deep.bitsPerPixel = 24;
    StiBuilder past = SpriteBuilder();
    past.table[2].dataLength += 100;
    Bytes cut = SpriteBuilder().build();
    cut.resize(sti_test::STI_OFF_TABLE + 8);
    Bytes foreign = SpriteBuilder().build();
    foreign[0] = 'X';
    const struct {
        const char* what;
        Bytes bytes;
        const char* message;
    } rows[] = {
        {"no bytes", {}, "File is too short to be an STI image."},
        {"another format", foreign, "Not an STI file (missing STCI signature)."},
        {"zlib", zlib.build(), "Zlib-compressed STI is not supported by the game engine."},
        {"24-bit RGB", deep.build(), "Only 16-bit RGB STI is supported."},
        {"table cut", cut, "STI sub-image table is truncated."},
        {"stream past the pixels", past.build(), "STI sub-image data runs past the pixel section."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        StiCapiFile* file = reinterpret_cast<StiCapiFile*>(&file);
        EXPECT_EQ(SAID(Capi().file_open(row.bytes.data(), row.bytes.size(), &file, e)), row.message);
        EXPECT_EQ(file, nullptr);
    }

    StiBuilder broken = SpriteBuilder();
    broken.pixels[broken.table[2].dataOffset + broken.table[2].dataLength - 1] = 0x05;  // a literal past the row
    std::string message;
    File file = OpenFile(broken.build(), &message);
    ASSERT_EQ(message, "");
    Bytes indices(12);
    EXPECT_EQ(SAID(Capi().file_decode_page(file.get(), 2, indices.data(), indices.size(), e)),
              "Page 2: STI ETRLE literal run is truncated.");
    EXPECT_EQ(SAID(Capi().file_decode_page(file.get(), 0, indices.data(), indices.size(), e)), "");
}

// Calls the interface refuses before the codec sees them.
TEST(CapiFileRead, RefusedCalls) {
    std::string message;
    File sprite = OpenFile(SpriteBuilder().build(), &message);
    File rgb = OpenFile(StiBuilder::rgb(2, 1, {0, 0}).build(), &message);
    File picture = OpenFile(StiBuilder::uncompressed(2, 1, {1, 2}).build(), &message);
    StiBuilder emptyOnly;
    emptyOnly.addSub(0, 0, {});
    File empty = OpenFile(emptyOnly.build(), &message);
    ASSERT_TRUE(sprite && rgb && picture && empty);
    uint8_t buffer[16];
    const uint8_t* block = nullptr;
    uint64_t size = 0;
    StiCapiPageInfo page;
    // A refused open leaves no old value in the handle it would hand out.
    StiCapiFile* opened = reinterpret_cast<StiCapiFile*>(&page);
    const struct {
        const char* what;
        std::string said;
        const char* message;
    } rows[] = {
        {"open without a handle", SAID(Capi().file_open(buffer, 1, nullptr, e)), "The file argument is null."},
        {"open without bytes", SAID(Capi().file_open(nullptr, 100, &opened, e)), "The data argument is null."},
        {"info of no file", SAID(Capi().file_info(nullptr, nullptr, e)), "The file argument is null."},
        {"page past the table", SAID(Capi().file_page(sprite.get(), 4, &page, e)),
         "Page 4 does not exist: the STI file has 4 pages."},
        {"page of a picture", SAID(Capi().file_page_stream(picture.get(), 0, &block, &size, e)),
         "The STI file has no page table (it holds one picture)."},
        {"short buffer", SAID(Capi().file_decode_page(sprite.get(), 2, buffer, 11, e)),
         "Page 2 needs 12 bytes; the buffer holds 11."},
        {"no buffer", SAID(Capi().file_decode_page(sprite.get(), 2, nullptr, 12, e)),
         "The indices argument is null."},
        {"palette of RGB", SAID(Capi().file_palette(rgb.get(), &block, e)), "A 16-bit RGB STI file has no palette."},
        {"RGB of indexed", SAID(Capi().file_decode_rgb(sprite.get(), buffer, sizeof buffer, e)),
         "The STI file is indexed, not 16-bit RGB."},
        {"indices of RGB", SAID(Capi().file_decode_picture(rgb.get(), buffer, sizeof buffer, e)),
         "A 16-bit RGB STI file has no indexed picture."},
        {"short RGB buffer", SAID(Capi().file_decode_rgb(rgb.get(), buffer, 5, e)),
         "The picture needs 6 bytes; the buffer holds 5."},
        {"no page with a size", SAID(Capi().file_decode_picture(empty.get(), buffer, sizeof buffer, e)),
         "ETRLE STI has no non-empty sub-image."},
    };
    for (const auto& row : rows) EXPECT_EQ(row.said, row.message) << row.what;
    EXPECT_EQ(opened, nullptr);
}

}  // namespace
