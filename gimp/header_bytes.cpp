/*
 * Merges two headers byte by byte: each byte gets a mask, chosen by pixel form, whose set bits
 * come from the opened header and whose clear bits stay as written.
 */
#include "header_bytes.h"

namespace gimp_sti {

namespace {

const size_t kFlagsOffset = 16;
// The flag bits a reader acts on, all in the flags word's lowest byte.
const uint8_t kRgbFlag = 0x04;
const uint8_t kReadFlagBits = 0x04 | 0x08 | 0x10 | 0x20;

struct ByteRange {
    // Both ends are inclusive, so {4, 7} covers four bytes.
    size_t first;
    size_t last;
};

const ByteRange kIndexedRanges[] = {{4, 7}, {12, 15}, {30, 43}, {45, 47}, {52, 63}};
const ByteRange kRgb565Ranges[] = {{12, 15}, {24, 43}, {45, 47}, {52, 63}};

bool is_rgb(const uint8_t* header) { return (header[kFlagsOffset] & kRgbFlag) != 0; }

// Mask of the kept bits of header byte `offset`.
uint8_t kept_bits(bool rgb, size_t offset) {
    // The mask is 0xC3: opened 0x41 over written 0x28 gives 0x69, bits 2 to 5 staying as written.
    if (offset == kFlagsOffset) return (uint8_t)~kReadFlagBits;
    if (offset > kFlagsOffset && offset < kFlagsOffset + 4) return 0xFF;
    const ByteRange* ranges = rgb ? kRgb565Ranges : kIndexedRanges;
    const size_t count = rgb ? sizeof kRgb565Ranges / sizeof kRgb565Ranges[0]
                             : sizeof kIndexedRanges / sizeof kIndexedRanges[0];
    for (size_t i = 0; i < count; ++i) {
        if (offset >= ranges[i].first && offset <= ranges[i].last) return 0xFF;
    }
    return 0;
}

}  // namespace

bool restore_header_bytes(const uint8_t* opened, uint8_t* written) {
    const bool rgb = is_rgb(opened);
    // Checked before the first write, so a refusal leaves the buffer untouched and one table fits
    // both headers.
    if (rgb != is_rgb(written)) return false;
    for (size_t i = 0; i < kHeaderBytes; ++i) {
        const uint8_t mask = kept_bits(rgb, i);
        written[i] = (uint8_t)((written[i] & ~mask) | (opened[i] & mask));
    }
    return true;
}

}  // namespace gimp_sti
