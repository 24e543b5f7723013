#include "sti_encode.h"

#include <string.h>

// Run ends are found a block of pixels at a time: 64 with SSE2 (compares and
// byte masks), otherwise 8 through a 64-bit word on little-endian hosts with
// a bit scan, where the lowest flagged byte is the first in memory. Anything
// else falls back to one pixel at a time.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define STI_BLOCK_SSE2 1
#elif (defined(_MSC_VER) && defined(_M_ARM64)) || \
    ((defined(__GNUC__) || defined(__clang__)) && defined(__BYTE_ORDER__) && \
     __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
#define STI_BLOCK_WORD 1
#endif

#if defined(_MSC_VER) && (defined(STI_BLOCK_SSE2) || defined(STI_BLOCK_WORD))
#include <intrin.h>
#endif

namespace {

const size_t kMaxRun = 127;

#if defined(STI_BLOCK_SSE2) || defined(STI_BLOCK_WORD)

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_ARM64))
inline unsigned lowest_set_bit(uint64_t v) {
    unsigned long bit;
    _BitScanForward64(&bit, v);
    return (unsigned)bit;
}
#elif defined(_MSC_VER)
inline unsigned lowest_set_bit(uint64_t v) {
    unsigned long bit;
    if (_BitScanForward(&bit, (unsigned long)v)) return (unsigned)bit;
    _BitScanForward(&bit, (unsigned long)(v >> 32));
    return (unsigned)bit + 32;
}
#else
inline unsigned lowest_set_bit(uint64_t v) { return (unsigned)__builtin_ctzll(v); }
#endif

// A block's flags mark its zero (or non-zero) bytes; flag_index gives the
// position of the first flagged byte of a non-zero flag set.
#if defined(STI_BLOCK_SSE2)
const size_t kBlock = 64;

inline uint64_t zero_mask16(const uint8_t* p) {
    const __m128i v = _mm_loadu_si128((const __m128i*)p);
    return (uint64_t)(uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()));
}

inline uint64_t zero_flags(const uint8_t* p) {
    return zero_mask16(p) | zero_mask16(p + 16) << 16 | zero_mask16(p + 32) << 32 | zero_mask16(p + 48) << 48;
}

inline uint64_t nonzero_flags(const uint8_t* p) { return ~zero_flags(p); }

inline size_t flag_index(uint64_t flags) { return lowest_set_bit(flags); }
#else
const size_t kBlock = 8;

inline uint64_t load_word(const uint8_t* p) {
    uint64_t w;
    memcpy(&w, p, sizeof w);
    return w;
}

// Only bytes above a zero byte can be flagged falsely, so the lowest flag
// is exact.
inline uint64_t zero_flags(const uint8_t* p) {
    const uint64_t w = load_word(p);
    return (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull;
}

inline uint64_t nonzero_flags(const uint8_t* p) { return load_word(p); }

inline size_t flag_index(uint64_t flags) { return lowest_set_bit(flags) >> 3; }
#endif

#else
const size_t kBlock = 0;  // no block scan: every loop below takes its byte path

inline uint64_t zero_flags(const uint8_t*) { return 0; }
inline uint64_t nonzero_flags(const uint8_t*) { return 0; }
inline size_t flag_index(uint64_t) { return 0; }
#endif

// Length of the run of pixels of one class at p: transparent when `zero`,
// opaque otherwise; at most n pixels (the rest of the row). Blocks may be
// read past the row, within the `avail` pixels left in the page.
template <bool zero>
size_t run_length(const uint8_t* p, size_t n, size_t avail) {
    size_t i = 0;
    while (i < n) {
        if (kBlock == 0 || avail - i < kBlock) {
            while (i < n && (p[i] == 0) == zero) ++i;
            return i;
        }
        const uint64_t flags = zero ? nonzero_flags(p + i) : zero_flags(p + i);
        if (flags != 0) {
            i += flag_index(flags);
            break;
        }
        i += kBlock;
    }
    return i < n ? i : n;
}

// Output so far is at most two bytes per pixel read plus one per finished
// row, and the caller's buffer holds the worst case of the whole page, so at
// least 2 x avail + 1 bytes are free at o. The fast paths below write up to
// kSlack bytes past what they need (later output overwrites them) only when
// avail >= kSlack, which keeps them inside the buffer; they read input only
// within the avail pixels.
const size_t kSlack = 128;

inline void copy16(uint8_t* o, const uint8_t* p) { memcpy(o, p, 16); }

// Copies 128 bytes in 16-byte pieces: any piece of at most 127 pixels.
inline void copy_upto128(uint8_t* o, const uint8_t* p) {
    for (size_t k = 0; k < kSlack; k += 16) copy16(o + k, p + k);
}

uint8_t* put_transparent(uint8_t* o, size_t n, size_t avail) {
    if (n <= 16 * kMaxRun && avail >= kSlack) {
        // All the full pieces at once, then the rest.
        static const uint8_t kFull[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        const size_t full = (n - 1) / kMaxRun;
        copy16(o, kFull);
        o += full;
        *o++ = (uint8_t)(0x80 | (n - full * kMaxRun));
        return o;
    }
    for (; n > kMaxRun; n -= kMaxRun) *o++ = (uint8_t)(0x80 | kMaxRun);
    *o++ = (uint8_t)(0x80 | n);
    return o;
}

// Writes the n opaque pixels at p as literal pieces of at most 127.
uint8_t* put_opaque(uint8_t* o, const uint8_t* p, size_t n, size_t avail) {
    for (; n > kMaxRun; n -= kMaxRun, p += kMaxRun, avail -= kMaxRun) {
        *o++ = (uint8_t)kMaxRun;
        if (avail >= kSlack) {
            copy_upto128(o, p);
        } else {
            memcpy(o, p, kMaxRun);
        }
        o += kMaxRun;
    }
    *o++ = (uint8_t)n;
    if (avail >= kSlack) {
        copy_upto128(o, p);
    } else {
        memcpy(o, p, n);
    }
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
                const size_t n = run_length<true>(p, left, avail);
                o = put_transparent(o, n, avail);
                p += n;
            } else {
                const size_t n = run_length<false>(p, left, avail);
                o = put_opaque(o, p, n, avail);
                p += n;
            }
        }
        *o++ = 0x00;
    }
    return (size_t)(o - out);
}
