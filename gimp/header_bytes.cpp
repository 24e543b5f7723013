#include "header_bytes.h"

namespace gimp_sti {

namespace {

const size_t kFlagsOffset = 16;
// The flag bits a reader acts on, as the flags word's lowest byte.
const uint8_t kReadFlagBits = 0x04 | 0x08 | 0x10 | 0x20;

struct ByteRange {
    size_t first;
    size_t last;
};

const ByteRange kIndexedRanges[] = {{4, 7}, {12, 15}, {30, 43}, {45, 47}, {52, 63}};
const ByteRange kRgb565Ranges[] = {{12, 15}, {24, 43}, {45, 47}, {52, 63}};

// Mask of the kept bits of header byte `offset`.
uint8_t kept_bits(HeaderForm form, size_t offset) {
    if (offset == kFlagsOffset) return (uint8_t)~kReadFlagBits;
    if (offset > kFlagsOffset && offset < kFlagsOffset + 4) return 0xFF;
    const ByteRange* ranges = form == HeaderForm::kIndexed ? kIndexedRanges : kRgb565Ranges;
    const size_t count = form == HeaderForm::kIndexed ? sizeof kIndexedRanges / sizeof kIndexedRanges[0]
                                                      : sizeof kRgb565Ranges / sizeof kRgb565Ranges[0];
    for (size_t i = 0; i < count; ++i) {
        if (offset >= ranges[i].first && offset <= ranges[i].last) return 0xFF;
    }
    return 0;
}

}  // namespace

void keep_header_bytes(const uint8_t* header, HeaderForm form, uint8_t* kept) {
    for (size_t i = 0; i < kHeaderBytes; ++i) kept[i] = header[i] & kept_bits(form, i);
}

void restore_header_bytes(const uint8_t* kept, HeaderForm form, uint8_t* header) {
    for (size_t i = 0; i < kHeaderBytes; ++i) {
        const uint8_t mask = kept_bits(form, i);
        header[i] = (uint8_t)((header[i] & ~mask) | (kept[i] & mask));
    }
}

}  // namespace gimp_sti
