// Reading back a file the module wrote: a parsed STI that frees itself, and
// the check that a save replaced one page and kept everything else.
#ifndef STI_TESTS_HOST_PARSED_STI_H
#define STI_TESTS_HOST_PARSED_STI_H

#include <gtest/gtest.h>
#include <string.h>

#include "sti/sti.h"
#include "sti_builder.h"

namespace sti_test {

// A parsed STI file that frees itself.
struct Parsed {
    StiImage image;
    bool ok;
    explicit Parsed(const Bytes& bytes) {
        memset(&image, 0, sizeof image);
        ok = sti_parse(bytes.data(), bytes.size(), &image, nullptr, 0) == 1;
    }
    ~Parsed() { sti_free(&image); }
    Bytes Stream(uint32_t i) const {
        const StiSubImage& e = image.subImages[i];
        return Bytes(image.pixelData + e.dataOffset, image.pixelData + e.dataOffset + e.dataLength);
    }
    Bytes Page(uint32_t i) const {
        const StiSubImage& e = image.subImages[i];
        Bytes indices((size_t)e.width * e.height), mask(indices.size());
        EXPECT_EQ(sti_decode_sub(&image, i, indices.data(), mask.data(), nullptr, 0), 1) << "page " << i;
        return indices;
    }
    Bytes AppData() const { return Bytes(image.appData, image.appData + image.appDataSize); }
};

// Everything but page `page` is as in `in`; page `page` decodes to `indices`.
inline void ExpectPageReplaced(const Bytes& inBytes, const Bytes& outBytes, uint32_t page, const Bytes& indices) {
    Parsed in(inBytes), out(outBytes);
    ASSERT_TRUE(in.ok && out.ok);
    ASSERT_EQ(out.image.subImageCount, in.image.subImageCount);
    EXPECT_EQ(out.image.width, in.image.width);
    EXPECT_EQ(out.image.height, in.image.height);
    EXPECT_EQ(out.AppData(), in.AppData());
    EXPECT_EQ(0, memcmp(out.image.palette, in.image.palette, 768));
    for (uint32_t i = 0; i < in.image.subImageCount; ++i) {
        const StiSubImage &a = in.image.subImages[i], &b = out.image.subImages[i];
        EXPECT_TRUE(a.width == b.width && a.height == b.height) << "page " << i;
        EXPECT_TRUE(a.preserved1 == b.preserved1 && a.preserved2 == b.preserved2) << "page " << i;
        if (i == page) {
            EXPECT_EQ(out.Page(i), indices);
            continue;
        }
        EXPECT_EQ(out.Stream(i), in.Stream(i)) << "page " << i;
    }
}

}  // namespace sti_test

#endif
