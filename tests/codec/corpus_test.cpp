// Real-world files, when the corpus folder is present: every file parses,
// every sub-image decodes, and each mask is 1 exactly where the index is set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corpus_files.h"
#include "sti/sti.h"

namespace {

using Bytes = std::vector<uint8_t>;
using sti_test::corpus_files;
using sti_test::read_file;

// Mask 1 exactly where the index is non-zero.
void expect_mask_matches(const Bytes& indices, const Bytes& mask) {
    size_t wrong = 0;
    // The comparison yields 0 or 1, so a mask value such as 255 counts as wrong even over a set
    // index. Counting gives one failure per image instead of one per pixel.
    for (size_t i = 0; i < indices.size(); ++i) wrong += mask[i] != (indices[i] != 0);
    EXPECT_EQ(wrong, 0u);
}

// A failed ASSERT returns from this helper only, so the calling test still reaches sti_free and
// goes on to the next file.
void check_indexed(const StiImage& image) {
    char error[256] = "";
    for (uint32_t i = 0; i < image.subImageCount; ++i) {
        SCOPED_TRACE("sub-image " + std::to_string(i));
        const StiSubImage& e = image.subImages[i];
        // A sub-image with a zero side gives empty buffers, and its decoding is still expected to
        // succeed.
        size_t n = (size_t)e.width * e.height;
        Bytes indices(n), mask(n);
        ASSERT_EQ(sti_decode_sub(&image, i, indices.data(), mask.data(), error, sizeof error), 1) << error;
        expect_mask_matches(indices, mask);
    }
    uint16_t w = 0, h = 0;
    // The whole-image decode is given buffers of the canvas size, which is that of the first
    // non-empty sub-image or, without one, the header's.
    sti_canvas_size(&image, &w, &h);
    Bytes indices((size_t)w * h), mask((size_t)w * h);
    ASSERT_EQ(sti_decode_indexed(&image, indices.data(), mask.data(), error, sizeof error), 1) << error;
    expect_mask_matches(indices, mask);
}

TEST(Corpus, EveryFileParsesAndDecodes) {
    std::vector<std::string> paths = corpus_files(STI_CORPUS_DIR);
    // A missing corpus skips the test instead of failing it.
    if (paths.empty()) GTEST_SKIP() << "no STI files in " << STI_CORPUS_DIR;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        Bytes file;
        ASSERT_TRUE(read_file(path, &file));
        StiImage image;
        char error[256] = "";
        ASSERT_EQ(sti_parse(file.data(), file.size(), &image, error, sizeof error), 1) << error;
        // RGB is tested first, as the parser does, so a file with both flags is decoded as RGB.
        if (image.flags & STI_RGB) {
            Bytes rgb(3 * (size_t)image.width * image.height);
            EXPECT_EQ(sti_decode_rgb565(&image, rgb.data(), error, sizeof error), 1) << error;
        } else {
            check_indexed(image);
        }
        sti_free(&image);
    }
}

}  // namespace
