#include "header_bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace gimp_sti {
namespace {

using Bytes = std::vector<uint8_t>;

// Which bytes each form keeps; the flags word's first byte keeps all bits
// but 0x04, 0x08, 0x10 and 0x20.
uint8_t kept_mask(HeaderForm form, size_t offset) {
    if (offset == 16) return 0xC3;
    if (offset >= 17 && offset <= 19) return 0xFF;
    if ((offset >= 12 && offset <= 15) || (offset >= 30 && offset <= 43) || (offset >= 45 && offset <= 47) ||
        offset >= 52)
        return 0xFF;
    if (form == HeaderForm::kIndexed) return offset >= 4 && offset <= 7 ? 0xFF : 0;
    return offset >= 24 && offset <= 29 ? 0xFF : 0;
}

TEST(HeaderBytes, EachFormKeepsItsSetAndNothingElse) {
    Bytes header(kHeaderBytes);
    for (size_t i = 0; i < header.size(); ++i) header[i] = (uint8_t)(0xFF - i);
    for (HeaderForm form : {HeaderForm::kIndexed, HeaderForm::kRgb565}) {
        uint8_t kept[kHeaderBytes];
        keep_header_bytes(header.data(), form, kept);
        for (size_t i = 0; i < kHeaderBytes; ++i) {
            EXPECT_EQ(kept[i], header[i] & kept_mask(form, i)) << "byte " << i;
        }
    }
}

TEST(HeaderBytes, RestoringWritesTheSetOverAWrittenHeaderAndLeavesTheRest) {
    Bytes original(kHeaderBytes), written(kHeaderBytes);
    for (size_t i = 0; i < kHeaderBytes; ++i) {
        original[i] = (uint8_t)(0x11 * (i % 15) + 1);
        written[i] = (uint8_t)(0xA0 + i);
    }
    for (HeaderForm form : {HeaderForm::kIndexed, HeaderForm::kRgb565}) {
        uint8_t kept[kHeaderBytes];
        keep_header_bytes(original.data(), form, kept);
        Bytes header = written;
        restore_header_bytes(kept, form, header.data());
        for (size_t i = 0; i < kHeaderBytes; ++i) {
            const uint8_t mask = kept_mask(form, i);
            EXPECT_EQ(header[i], (uint8_t)((written[i] & ~mask) | (original[i] & mask))) << "byte " << i;
        }
    }
}

}  // namespace
}  // namespace gimp_sti
