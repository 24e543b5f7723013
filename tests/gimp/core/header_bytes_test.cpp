#include "header_bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace gimp_sti {
namespace {

using Bytes = std::vector<uint8_t>;

// Which bits of each byte a form keeps; the flags word's first byte keeps
// all bits but 0x04, 0x08, 0x10 and 0x20.
uint8_t kept_mask(bool rgb, size_t offset) {
    if (offset == 16) return 0xC3;
    if (offset >= 17 && offset <= 19) return 0xFF;
    if ((offset >= 12 && offset <= 15) || (offset >= 30 && offset <= 43) || (offset >= 45 && offset <= 47) ||
        offset >= 52)
        return 0xFF;
    if (!rgb) return offset >= 4 && offset <= 7 ? 0xFF : 0;
    return offset >= 24 && offset <= 29 ? 0xFF : 0;
}

TEST(HeaderBytes, EachFormPutsBackItsSetAndLeavesTheRest) {
    for (bool rgb : {false, true}) {
        SCOPED_TRACE(rgb ? "16-bit" : "indexed");
        Bytes opened(kHeaderBytes), written(kHeaderBytes);
        for (size_t i = 0; i < kHeaderBytes; ++i) {
            opened[i] = (uint8_t)(0x11 * (i % 15) + 1);
            written[i] = (uint8_t)(0xA0 + i);
        }
        // Same form bits (and different other bits) in both.
        opened[16] = rgb ? 0xC5 : 0xE9;
        written[16] = rgb ? 0x04 : 0x28;
        Bytes header = written;
        ASSERT_TRUE(restore_header_bytes(opened.data(), header.data()));
        for (size_t i = 0; i < kHeaderBytes; ++i) {
            const uint8_t mask = kept_mask(rgb, i);
            EXPECT_EQ(header[i], (uint8_t)((written[i] & ~mask) | (opened[i] & mask))) << "byte " << i;
        }
    }
}

TEST(HeaderBytes, AHeaderOfAnotherFormIsLeftAsItIs) {
    Bytes opened(kHeaderBytes, 0x5A), written(kHeaderBytes, 0);
    opened[16] = 0x04;
    written[16] = 0x28;
    const Bytes before = written;
    EXPECT_FALSE(restore_header_bytes(opened.data(), written.data()));
    EXPECT_EQ(written, before);
}

}  // namespace
}  // namespace gimp_sti
