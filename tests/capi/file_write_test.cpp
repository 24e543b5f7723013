// Writing files through the C interface: an opened file rebuilt byte for
// byte from its parts, edited pages, a 16-bit picture, and the writes the
// interface refuses.
#include <gtest/gtest.h>

#include "capi_test_support.h"
#include "sti_builder.h"

namespace {

using capi_test::Block;
using capi_test::Bytes;
using capi_test::File;
using capi_test::OpenFile;
using capi_test::TakeBytes;
using capi_test::Writer;
using sti_test::StiBuilder;

Writer NewWriter(const Bytes& palette, uint16_t width, uint16_t height) {
    StiCapiWriter* writer = nullptr;
    EXPECT_EQ(SAID(Capi().writer_new(palette.data(), palette.size(), width, height, &writer, e)), "");
    return Writer(writer);
}

Bytes Write(const StiCapiWriter* writer) {
    StiCapiBytes* file = nullptr;
    EXPECT_EQ(SAID(Capi().writer_write(writer, &file, e)), "");
    return file != nullptr ? TakeBytes(file) : Bytes();
}

// A sprite as other tools leave them: uninterpreted header bytes set, a
// header of screen size, application data, an empty page.
Bytes OtherToolsSprite() {
    StiBuilder b;
    b.addPage(3, 2, {1, 2, 3, 0, 0, 6});
    b.addSub(0, 0, {}, 5, 6);
    b.addSub(2, 2, sti_test::etrle_encode(Bytes{7, 0, 0, 7}, 2, 2), (uint16_t)-4, 9);
    b.appData = {9, 8, 7};
    b.width = 640;
    b.height = 480;
    b.flags |= 0x01;
    b.unpackedSize = 999;
    Bytes bytes = b.build();
    bytes[30] = 8;
    bytes[31] = 8;
    bytes[60] = 0x5A;
    return bytes;
}

TEST(CapiFileWrite, AnOpenedFileIsRebuiltFromItsPartsByteForByte) {
    const Bytes original = OtherToolsSprite();
    std::string message;
    File file = OpenFile(original, &message);
    ASSERT_EQ(message, "");
    StiCapiFileInfo info;
    const uint8_t *palette = nullptr, *header = nullptr, *appData = nullptr;
    uint64_t appSize = 0;
    ASSERT_EQ(SAID(Capi().file_info(file.get(), &info, e)), "");
    ASSERT_EQ(SAID(Capi().file_palette(file.get(), &palette, e)), "");
    ASSERT_EQ(SAID(Capi().file_header(file.get(), &header, e)), "");
    ASSERT_EQ(SAID(Capi().file_app_data(file.get(), &appData, &appSize, e)), "");

    Writer writer = NewWriter(Block(palette, STI_PALETTE_SIZE), info.width, info.height);
    for (uint32_t i = 0; i < info.pageCount; ++i) {
        StiCapiPageInfo page;
        const uint8_t* stream = nullptr;
        uint64_t length = 0;
        ASSERT_EQ(SAID(Capi().file_page(file.get(), i, &page, e)), "");
        ASSERT_EQ(SAID(Capi().file_page_stream(file.get(), i, &stream, &length, e)), "");
        ASSERT_EQ(SAID(Capi().writer_add_stream(writer.get(), page.width, page.height, page.preserved1,
                                                page.preserved2, stream, length, e)),
                  "");
    }
    ASSERT_EQ(SAID(Capi().writer_set_app_data(writer.get(), appData, appSize, e)), "");
    ASSERT_EQ(SAID(Capi().writer_keep_header(writer.get(), header, STI_HEADER_SIZE, e)), "");
    EXPECT_EQ(Write(writer.get()), original);
    // The writer stays as it was: writing again gives the same bytes.
    EXPECT_EQ(Write(writer.get()), original);
}

TEST(CapiFileWrite, PagesFromIndicesOpenAsTheyWereGiven) {
    const struct {
        uint16_t width;
        uint16_t height;
        int16_t x;
        int16_t y;
        Bytes indices;
    } pages[] = {
        {2, 2, -1, -2, {0, 5, 5, 0}},
        {0, 3, 0, 0, {}},
        {130, 1, 100, 0, Bytes(130, 3)},  // a run longer than 127
    };
    Writer writer = NewWriter(sti_test::test_palette(), 20, 10);
    for (const auto& page : pages) {
        ASSERT_EQ(SAID(Capi().writer_add_page(writer.get(), page.width, page.height, (uint16_t)page.x,
                                              (uint16_t)page.y, page.indices.data(), page.indices.size(), e)),
                  "");
    }
    std::string message;
    File file = OpenFile(Write(writer.get()), &message);
    ASSERT_EQ(message, "");
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        StiCapiPageInfo info;
        ASSERT_EQ(SAID(Capi().file_page(file.get(), i, &info, e)), "");
        EXPECT_EQ(info.width, pages[i].width);
        EXPECT_EQ(info.height, pages[i].height);
        EXPECT_EQ(info.x, pages[i].x);
        EXPECT_EQ(info.y, pages[i].y);
        Bytes indices(pages[i].indices.size());
        ASSERT_EQ(SAID(Capi().file_decode_page(file.get(), i, indices.data(), indices.size(), e)), "");
        EXPECT_EQ(indices, pages[i].indices);

        StiCapiBytes* stream = nullptr;
        ASSERT_EQ(SAID(Capi().encode_page(pages[i].indices.data(), pages[i].indices.size(), pages[i].width,
                                          pages[i].height, &stream, e)),
                  "");
        EXPECT_EQ(TakeBytes(stream), sti_test::etrle_encode(pages[i].indices, pages[i].width, pages[i].height));
    }
}

TEST(CapiFileWrite, A16BitPictureKeepsItsColoursAndHeader) {
    // Colours a 5-6-5 pixel holds exactly.
    const Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 132, 130, 132};
    StiBuilder opened = StiBuilder::rgb(1, 1, {0});
    Bytes openedBytes = opened.build();
    openedBytes[24] = 0x11;  // a colour mask of another tool
    openedBytes[52] = 0x22;
    const Bytes appData = {4, 5};
    StiCapiBytes* written = nullptr;
    ASSERT_EQ(SAID(Capi().write_rgb16(3, 2, rgb.data(), rgb.size(), appData.data(), appData.size(),
                                      openedBytes.data(), openedBytes.size(), &written, e)),
              "");
    const Bytes bytes = TakeBytes(written);
    EXPECT_EQ(bytes[24], 0x11);
    EXPECT_EQ(bytes[52], 0x22);
    std::string message;
    File file = OpenFile(bytes, &message);
    ASSERT_EQ(message, "");
    Bytes pixels(rgb.size());
    ASSERT_EQ(SAID(Capi().file_decode_rgb(file.get(), pixels.data(), pixels.size(), e)), "");
    EXPECT_EQ(pixels, rgb);
    const uint8_t* kept = nullptr;
    uint64_t size = 0;
    ASSERT_EQ(SAID(Capi().file_app_data(file.get(), &kept, &size, e)), "");
    EXPECT_EQ(Block(kept, size), appData);
}

TEST(CapiFileWrite, RefusedWrites) {
    const Bytes palette = sti_test::test_palette();
    const Bytes rgbFile = StiBuilder::rgb(1, 1, {0}).build();
    const Bytes indexedFile = StiBuilder::uncompressed(1, 1, {1}).build();
    Writer writer = NewWriter(palette, 4, 4);
    Writer full = NewWriter(palette, 4, 4);
    for (uint32_t i = 0; i < 65535; ++i) {
        ASSERT_EQ(SAID(Capi().writer_add_stream(full.get(), 0, 0, 0, 0, nullptr, 0, e)), "");
    }
    const uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    StiCapiWriter* made = nullptr;
    StiCapiBytes* bytes = nullptr;
    const struct {
        const char* what;
        std::string said;
        const char* message;
    } rows[] = {
        {"short palette", SAID(Capi().writer_new(palette.data(), 767, 4, 4, &made, e)),
         "A palette is 768 bytes: 256 x (red, green, blue)."},
        {"header of width 0", SAID(Capi().writer_new(palette.data(), 768, 0, 4, &made, e)),
         "The header's width and height must not be 0."},
        {"page of other size", SAID(Capi().writer_add_page(writer.get(), 2, 2, 0, 0, pixels, 6, e)),
         "A page of 4 pixels was given 6."},
        {"stream without bytes", SAID(Capi().writer_add_stream(writer.get(), 1, 1, 0, 0, nullptr, 3, e)),
         "The stream argument is null."},
        {"no pages", SAID(Capi().writer_write(writer.get(), &bytes, e)), "An STI file needs at least one page."},
        {"65536 pages", SAID(Capi().writer_add_stream(full.get(), 0, 0, 0, 0, nullptr, 0, e)),
         "An STI file holds at most 65535 pages."},
        {"kept header of RGB", SAID(Capi().writer_keep_header(writer.get(), rgbFile.data(), rgbFile.size(), e)),
         "The kept header is a 16-bit RGB file's, not an indexed one's."},
        {"kept header cut", SAID(Capi().writer_keep_header(writer.get(), indexedFile.data(), 63, e)),
         "File is too short to be an STI image."},
        {"encode of other size", SAID(Capi().encode_page(pixels, 6, 5, 1, &bytes, e)),
         "A page of 5 pixels was given 6."},
        {"RGB of other size", SAID(Capi().write_rgb16(1, 1, pixels, 6, nullptr, 0, nullptr, 0, &bytes, e)),
         "A 1 x 1 picture is 3 bytes of RGB; 6 were given."},
        {"RGB of width 0", SAID(Capi().write_rgb16(0, 1, pixels, 0, nullptr, 0, nullptr, 0, &bytes, e)),
         "A 16-bit RGB picture's width and height must not be 0."},
        {"RGB with an indexed header",
         SAID(Capi().write_rgb16(1, 1, pixels, 3, nullptr, 0, indexedFile.data(), indexedFile.size(), &bytes, e)),
         "The kept header is an indexed file's, not a 16-bit RGB one's."},
    };
    for (const auto& row : rows) EXPECT_EQ(row.said, row.message) << row.what;
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(bytes, nullptr);
}

}  // namespace
