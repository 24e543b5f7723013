// The yardstick for the codec's ETRLE figures: a decoder and an encoder
// written plainly from the stream description in sti/sti.h, one byte at a
// time, with no chunked copies and no scanning tricks. They are built with
// the same flags as the codec and run in the same process, so the ratios
// "codec over byte loop" say what the codec's machinery buys.
#ifndef STI_BENCH_BYTE_LOOP_ETRLE_H
#define STI_BENCH_BYTE_LOOP_ETRLE_H

#include <stddef.h>
#include <stdint.h>

namespace byte_loop {

// Decodes a width x height page into indices and mask (1 where the index is
// non-zero). False on a stream that does not fit the page; the planes then
// hold a partial picture.
inline bool decode(const uint8_t* stream, size_t length, uint32_t width, uint32_t height, uint8_t* indices,
                   uint8_t* mask) {
    size_t pos = 0;
    uint32_t x = 0, y = 0;
    while (y < height && pos < length) {
        const uint8_t c = stream[pos++];
        uint8_t* rowIndices = indices + (size_t)y * width;
        uint8_t* rowMask = mask + (size_t)y * width;
        if (c == 0) {
            for (; x < width; ++x) rowIndices[x] = rowMask[x] = 0;
            x = 0;
            ++y;
        } else if (c & 0x80) {
            const uint32_t n = c & 0x7F;
            if (n > width - x) return false;
            for (uint32_t k = 0; k < n; ++k, ++x) rowIndices[x] = rowMask[x] = 0;
        } else {
            if (c > width - x || c > length - pos) return false;
            for (uint32_t k = 0; k < c; ++k, ++x) {
                const uint8_t v = stream[pos++];
                rowIndices[x] = v;
                rowMask[x] = v != 0;
            }
        }
    }
    if (y + 1 < height) return false;
    // The last row's end-of-row byte may be missing.
    for (; y < height && x < width; ++x) indices[(size_t)y * width + x] = mask[(size_t)y * width + x] = 0;
    return true;
}

// Encodes width x height indices into out (room for height x (2 x width + 1)
// bytes): maximal runs of index 0 and of other indices, pieces of at most
// 127, each row closed with 0x00. Returns the stream's length.
inline size_t encode(const uint8_t* indices, uint32_t width, uint32_t height, uint8_t* out) {
    uint8_t* o = out;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = indices + (size_t)y * width;
        uint32_t x = 0;
        while (x < width) {
            const bool transparent = row[x] == 0;
            uint32_t n = 1;
            while (x + n < width && n < 127 && (row[x + n] == 0) == transparent) ++n;
            if (transparent) {
                *o++ = (uint8_t)(0x80 | n);
            } else {
                *o++ = (uint8_t)n;
                for (uint32_t k = 0; k < n; ++k) *o++ = row[x + k];
            }
            x += n;
        }
        *o++ = 0x00;
    }
    return (size_t)(o - out);
}

}  // namespace byte_loop

#endif
