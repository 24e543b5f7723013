/*
 * Spreads packed samples to one byte each, in place from the caller's view; depth must divide 8.
 */
#include "packed_indices.h"

namespace sticonv {

void unpack_indices(Bytes* samples, uint32_t width, uint32_t height, unsigned depth) {
    const size_t stride = ((size_t)width * depth + 7) / 8;
    const unsigned perByte = 8 / depth;
    const unsigned mask = (1u << depth) - 1;
    Bytes packed;
    packed.swap(*samples);
    samples->resize((size_t)width * height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = packed.data() + stride * y;
        uint8_t* out = samples->data() + (size_t)width * y;
        for (uint32_t x = 0; x < width; ++x) {
            // At depth 2, x = 5 is the second index of byte 1: the shift is 8 - 2 * 2 = 4.
            const unsigned shift = 8 - depth * (x % perByte + 1);
            out[x] = (uint8_t)((row[x / perByte] >> shift) & mask);
        }
    }
}

}  // namespace sticonv
