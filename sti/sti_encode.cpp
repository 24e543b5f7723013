#include "sti_encode.h"

#include <string.h>

// Run ends are found eight pixels at a time: the pixels are loaded into a
// 64-bit word with memcpy and the first byte of interest is the word's lowest
// flagged byte, which is the first one in memory on little-endian hosts.
// Other hosts and compilers without a bit-scan fall back to a byte loop.
#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_ARM64))
#include <intrin.h>
#define STI_WORD_SCAN 1
static inline unsigned lowest_set_bit(uint64_t v) {
    unsigned long bit;
    _BitScanForward64(&bit, v);
    return (unsigned)bit;
}
#elif (defined(__GNUC__) || defined(__clang__)) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define STI_WORD_SCAN 1
static inline unsigned lowest_set_bit(uint64_t v) { return (unsigned)__builtin_ctzll(v); }
#else
#define STI_WORD_SCAN 0
#endif

namespace {

const size_t kMaxRun = 127;

#if STI_WORD_SCAN
const uint64_t kOnes = 0x0101010101010101ull;
const uint64_t kHighs = 0x8080808080808080ull;

inline uint64_t load_word(const uint8_t* p) {
    uint64_t w;
    memcpy(&w, p, sizeof w);
    return w;
}

// Flags the zero bytes of w. Only bytes above a zero byte can be flagged
// falsely, so the lowest flag is always exact.
inline uint64_t zero_bytes(uint64_t w) { return (w - kOnes) & ~w & kHighs; }
#endif

// Length of the transparent run at p, at most n pixels (the rest of the row).
// Words may be read past the row up to `avail` bytes (the rest of the page).
size_t transparent_run(const uint8_t* p, size_t n, size_t avail) {
    size_t i = 0;
#if STI_WORD_SCAN
    for (; i < n && avail - i >= 8; i += 8) {
        const uint64_t w = load_word(p + i);
        if (w != 0) {
            i += lowest_set_bit(w) >> 3;
            return i < n ? i : n;
        }
    }
    if (i >= n) return n;
#else
    (void)avail;
#endif
    while (i < n && p[i] == 0) ++i;
    return i;
}

// Length of the opaque run at p, as transparent_run.
size_t opaque_run(const uint8_t* p, size_t n, size_t avail) {
    size_t i = 0;
#if STI_WORD_SCAN
    for (; i < n && avail - i >= 8; i += 8) {
        const uint64_t zeros = zero_bytes(load_word(p + i));
        if (zeros != 0) {
            i += lowest_set_bit(zeros) >> 3;
            return i < n ? i : n;
        }
    }
    if (i >= n) return n;
#else
    (void)avail;
#endif
    while (i < n && p[i] != 0) ++i;
    return i;
}

uint8_t* put_transparent(uint8_t* o, size_t n) {
    for (; n > kMaxRun; n -= kMaxRun) *o++ = (uint8_t)(0x80 | kMaxRun);
    *o++ = (uint8_t)(0x80 | n);
    return o;
}

uint8_t* put_opaque(uint8_t* o, const uint8_t* p, size_t n) {
    for (; n > kMaxRun; n -= kMaxRun, p += kMaxRun) {
        *o++ = (uint8_t)kMaxRun;
        memcpy(o, p, kMaxRun);
        o += kMaxRun;
    }
    *o++ = (uint8_t)n;
    memcpy(o, p, n);
    return o + n;
}

}  // namespace

size_t sti_encode_etrle(const uint8_t* indices, uint16_t width, uint16_t height, uint8_t* out) {
    // width x height < 2^32 pixels; the caller's buffer is larger still, so
    // the page's size fits size_t wherever this is called.
    const size_t total = (size_t)width * height;
    const uint8_t* p = indices;
    uint8_t* o = out;
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* rowEnd = p + width;
        while (p < rowEnd) {
            const size_t left = (size_t)(rowEnd - p);
            const size_t avail = total - (size_t)(p - indices);
            if (*p == 0) {
                const size_t n = transparent_run(p, left, avail);
                o = put_transparent(o, n);
                p += n;
            } else {
                const size_t n = opaque_run(p, left, avail);
                o = put_opaque(o, p, n);
                p += n;
            }
        }
        *o++ = 0x00;
    }
    return (size_t)(o - out);
}
