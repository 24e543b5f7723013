// Real-world files (optional; skipped when the corpus folder is absent):
// every page of every indexed file opens through the module, and the
// document holds exactly the codec's decode of that page in palette colours.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "corpus_files.h"
#include "module_fixture.h"
#include "open_sequence.h"
#include "sti/sti.h"

namespace {

// The page the module shows for `page`, decoded by the codec alone.
bool DecodeAlone(const StiImage& image, uint32_t page, std::vector<uint8_t>* indices, int* width, int* height) {
    // With subimages present, `page` must be below subImageCount, as it is used as an index
    // unchecked. Without them it is ignored and the canvas size applies.
    uint16_t w = 0, h = 0;
    if (image.subImageCount == 0) {
        sti_canvas_size(&image, &w, &h);
    } else {
        w = image.subImages[page].width;
        h = image.subImages[page].height;
    }
    *width = w;
    *height = h;
    indices->assign((size_t)w * h, 0);
    // Both decoders take a mask of one byte per pixel. It is dropped here because the test derives
    // transparency from index 0.
    std::vector<uint8_t> mask(indices->size());
    char error[256];
    return image.subImageCount == 0 ? sti_decode_indexed(&image, indices->data(), mask.data(), error, sizeof error)
                                    : sti_decode_sub(&image, page, indices->data(), mask.data(), error, sizeof error);
}

}  // namespace

class ReadCorpusTest : public ModuleTest {};

TEST_F(ReadCorpusTest, EveryPageOpensAsTheCodecDecodesIt) {
    std::vector<std::string> files = sti_test::corpus_files(STI_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no corpus at " << STI_CORPUS_DIR;
    int pagesOpened = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(ReadFileBytes(path, &bytes, &error)) << error;
        StiImage image;
        // The structure starts zeroed, before the parser fills it.
        memset(&image, 0, sizeof image);
        char message[256];
        ASSERT_EQ(sti_parse(bytes.data(), bytes.size(), &image, message, sizeof message), 1) << message;
        // A file with both flags, or with neither, counts as not indexed and takes the three-plane
        // branch below.
        bool indexed = (image.flags & STI_INDEXED) != 0 && (image.flags & STI_RGB) == 0;
        // A file without subimages still shows one page, number 0. The loop's extra condition
        // skips it altogether for files that are not indexed.
        uint32_t pages = image.subImageCount == 0 ? 1 : image.subImageCount;
        for (uint32_t page = 0; page < pages && indexed; ++page) {
            // A page without width or height has no pixels to compare, so it is passed over and
            // not counted.
            if (image.subImageCount != 0 && (image.subImages[page].width == 0 || image.subImages[page].height == 0))
                continue;
            SCOPED_TRACE(page);
            std::vector<uint8_t> indices;
            int width = 0, height = 0;
            ASSERT_TRUE(DecodeAlone(image, page, &indices, &width, &height));
            ASSERT_EQ(OpenStiFile(host, path, std::to_string(page).c_str(), &error), noErr) << error;
            ASSERT_EQ(host.document.width, width);
            ASSERT_EQ(host.document.height, height);
            std::vector<uint8_t> samples = host.document.Interleaved();
            for (size_t i = 0; i < indices.size(); ++i) {
                // The document has four samples per pixel, so pixel i starts at 4 * i, while its
                // colour starts at 3 * index in the palette. Pixel 10 with index 7 compares
                // samples 40 to 42 with palette bytes 21 to 23 and expects 255 in sample 43.
                const uint8_t* colour = image.palette + 3 * indices[i];
                ASSERT_EQ(memcmp(&samples[4 * i], colour, 3), 0) << "pixel " << i;
                ASSERT_EQ(samples[4 * i + 3], indices[i] != 0 ? 255 : 0) << "pixel " << i;
            }
            ++pagesOpened;
        }
        if (!indexed) {
            // A 16-bit file: an RGB document of three planes, the decoder's colours.
            std::vector<uint8_t> rgb(3 * (size_t)image.width * image.height);
            ASSERT_EQ(sti_decode_rgb565(&image, rgb.data(), message, sizeof message), 1) << message;
            // No page is named, since this kind of file is decoded as one picture.
            ASSERT_EQ(OpenStiFile(host, path, nullptr, &error), noErr) << error;
            EXPECT_TRUE(host.document.width == image.width && host.document.height == image.height);
            ASSERT_EQ(host.document.planes, 3);
            EXPECT_TRUE(host.document.Interleaved() == rgb);
            ++pagesOpened;
        }
        // Must follow both branches, as each still reads from the parsed image.
        sti_free(&image);
        host.NewLogLines();
    }
    // Guards against an empty success: a corpus whose files hold no page with a size would
    // otherwise pass without a single comparison.
    EXPECT_GT(pagesOpened, 0);
}
