// ETRLE encoding of one page of palette indices; used by sti_write, reached
// directly by the benchmarks. Not part of the codec's interface.
#ifndef STI_STI_ENCODE_H
#define STI_STI_ENCODE_H

#include <stddef.h>
#include <stdint.h>

// Largest stream a width x height page can need: an opaque pixel costs at
// most two bytes (a literal run of one), a transparent one at most one, and
// every row one end-of-row byte. At most 65535 x 131071 < 2^33, so the
// product of two 17-bit values cannot wrap 64 bits.
inline uint64_t sti_etrle_bound(uint16_t width, uint16_t height) {
    return (uint64_t)height * (2 * (uint64_t)width + 1);
}

// Encodes the width x height indices (rows top to bottom, no padding) into
// out, which must hold sti_etrle_bound(width, height) bytes; bytes of out
// past the returned length may be overwritten too. Each row is cut into
// maximal transparent (index 0) and opaque runs, split into pieces of at most
// 127, and closed with 0x00. Returns the length of the stream.
size_t sti_encode_etrle(const uint8_t* indices, uint16_t width, uint16_t height, uint8_t* out);

#endif
