#include "sti_encode.h"

#include <string.h>

// A row is scanned in blocks of 64 pixels: one 64-bit mask per block with
// bit i set when pixel i is transparent. Bits where the mask differs from
// itself shifted up by one mark where runs start, so each block is examined
// once and runs are taken from these marks with bit scans. The mask comes
// from SSE2 compares, from eight 64-bit words on little-endian hosts, or one
// pixel at a time elsewhere.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define STI_BLOCK_SSE2 1
#elif (defined(_MSC_VER) && defined(_M_ARM64)) || \
    ((defined(__GNUC__) || defined(__clang__)) && defined(__BYTE_ORDER__) && \
     __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
#define STI_BLOCK_WORD 1
#endif

#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace {

const size_t kMaxRun = 127;
const size_t kBlock = 64;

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

// Masks have bit i set when pixel i is transparent (index 0).

// Mask of the n <= 64 pixels at p, one pixel at a time.
inline uint64_t zero_mask_bytes(const uint8_t* p, size_t n) {
    uint64_t mask = 0;
    for (size_t i = 0; i < n; ++i) mask |= (uint64_t)(p[i] == 0) << i;
    return mask;
}

// Mask of the 64 pixels at p.
#if defined(STI_BLOCK_SSE2)
inline uint64_t zero_mask16(const uint8_t* p) {
    const __m128i v = _mm_loadu_si128((const __m128i*)p);
    return (uint64_t)(uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()));
}

inline uint64_t zero_mask(const uint8_t* p) {
    return zero_mask16(p) | zero_mask16(p + 16) << 16 | zero_mask16(p + 32) << 32 | zero_mask16(p + 48) << 48;
}
#elif defined(STI_BLOCK_WORD)
// Sets the top bit of each non-zero byte (no carry crosses a byte, so every
// flag is exact), then gathers the eight top bits into the low byte: the
// multiplier moves the bit of byte k to bit 56 + k, the first byte in memory
// lowest.
inline uint64_t nonzero_mask8(const uint8_t* p) {
    uint64_t w;
    memcpy(&w, p, sizeof w);
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t flags = (((w & low7) + low7) | w) & ~low7;
    return ((flags >> 7) * 0x0102040810204080ull) >> 56;
}

inline uint64_t zero_mask(const uint8_t* p) {
    uint64_t mask = 0;
    for (size_t k = 0; k < 8; ++k) mask |= nonzero_mask8(p + 8 * k) << (8 * k);
    return ~mask;
}
#else
inline uint64_t zero_mask(const uint8_t* p) { return zero_mask_bytes(p, kBlock); }
#endif

// Output so far is at most two bytes per pixel read plus one per finished
// row, and the caller's buffer holds the worst case of the whole page, so at
// least 2 x avail + 1 bytes are free at o. The fast paths below write bytes
// past what they need (later output overwrites them): up to 17 bytes at o
// only when avail >= 16, up to kShortRun + 1 only when avail >= kShortRun,
// up to kSlack + 1 only when avail >= kSlack, up to 2 x kSlack + 1 only
// when avail >= 2 x kSlack, which keeps them inside the buffer; they read
// input only within the avail pixels.
const size_t kSlack = 128;
const size_t kShortRun = 32;

inline void copy16(uint8_t* o, const uint8_t* p) { memcpy(o, p, 16); }

// Copies 128 bytes in 16-byte pieces: any piece of at most 127 pixels.
inline void copy_upto128(uint8_t* o, const uint8_t* p) {
    for (size_t k = 0; k < kSlack; k += 16) copy16(o + k, p + k);
}

// Writes a transparent run of n pixels as pieces of at most 127.
inline uint8_t* put_transparent(uint8_t* o, size_t n, size_t avail) {
    if (n <= kMaxRun) {
        *o = (uint8_t)(0x80 | n);
        return o + 1;
    }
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

// Writes the n opaque pixels at p as literal pieces of at most 127. A short
// run (most runs of real sprites) takes one 16-byte chunk up to 16 pixels,
// two up to 32. Longer runs of up to two pieces are written without a
// branch on their length: the second piece is always written and kept only
// if it has pixels (it then reads at most 2 x kMaxRun + 1 < 2 x kSlack
// pixels).
inline uint8_t* put_opaque(uint8_t* o, const uint8_t* p, size_t n, size_t avail) {
    if (n <= 16 && avail >= 16) {
        o[0] = (uint8_t)n;
        copy16(o + 1, p);
        return o + 1 + n;
    }
    if (n <= kShortRun && avail >= kShortRun) {
        o[0] = (uint8_t)n;
        copy16(o + 1, p);
        copy16(o + 17, p + 16);
        return o + 1 + n;
    }
    for (; n > 2 * kMaxRun && avail >= kSlack; n -= kMaxRun, p += kMaxRun, avail -= kMaxRun) {
        *o++ = (uint8_t)kMaxRun;
        copy_upto128(o, p);
        o += kMaxRun;
    }
    if (n <= 2 * kMaxRun && avail >= 2 * kSlack) {
        const size_t first = n < kMaxRun ? n : kMaxRun;
        const size_t second = n - first;
        o[0] = (uint8_t)first;
        copy_upto128(o + 1, p);
        o += 1 + first;
        o[0] = (uint8_t)second;
        copy_upto128(o + 1, p + first);
        return o + ((1 + second) & (0 - (size_t)(second != 0)));
    }
    for (; n > kMaxRun; n -= kMaxRun, p += kMaxRun) {
        *o++ = (uint8_t)kMaxRun;
        memcpy(o, p, kMaxRun);
        o += kMaxRun;
    }
    *o++ = (uint8_t)n;
    memcpy(o, p, n);
    return o + n;
}

// Writes one run of n pixels starting at p, of the class `opaque` says.
inline uint8_t* put_run(uint8_t* o, const uint8_t* p, size_t n, bool opaque, size_t avail) {
    return opaque ? put_opaque(o, p, n, avail) : put_transparent(o, n, avail);
}

// A row is taken in chunks of kChunk pixels: first the blocks of a chunk
// where runs start are listed with their masks of run starts, then the runs
// are written from that list. Listing stores every block's entry and keeps
// it only if its mask is non-zero, so neither loop exits at a point that
// depends on where runs end.
const size_t kChunk = 4096;

struct StartBlock {
    uint64_t starts;  // bit i: a run starts at pixel base + i
    uint32_t base;    // position of the block in the row
};

// Lists the blocks among the n <= kChunk pixels at p (at position base of
// the row) where runs start; avail pixels are left in the page from p.
// *zeroBefore says whether the pixel before p is transparent and is updated.
// A run starts where a pixel's class differs from the one before.
size_t list_start_blocks(const uint8_t* p, size_t n, size_t avail, uint32_t base, uint64_t* zeroBefore,
                         StartBlock* list) {
    size_t count = 0;
    uint64_t carry = *zeroBefore;
    const size_t full = n - n % kBlock;
    for (size_t k = 0; k < full; k += kBlock) {
        const uint64_t mask = zero_mask(p + k);
        list[count].starts = mask ^ (mask << 1 | carry);
        list[count].base = base + (uint32_t)k;
        count += list[count].starts != 0;
        carry = mask >> (kBlock - 1);
    }
    if (full < n) {
        const size_t rest = n - full;
        const uint64_t mask = avail - full >= kBlock ? zero_mask(p + full) : zero_mask_bytes(p + full, rest);
        list[count].starts = (mask ^ (mask << 1 | carry)) & (((uint64_t)1 << rest) - 1);
        list[count].base = base + (uint32_t)full;
        count += list[count].starts != 0;
        carry = mask >> (rest - 1) & 1;
    }
    *zeroBefore = carry;
    return count;
}

// Encodes the width > 0 pixels of the row at p, without its end-of-row byte;
// avail pixels are left in the page from p.
uint8_t* encode_row(const uint8_t* p, size_t width, size_t avail, uint8_t* o) {
    StartBlock list[kChunk / kBlock];
    size_t start = 0;
    bool opaque = p[0] != 0;
    // The pixel before the row counts as one of the first run, so no run
    // starts at 0.
    uint64_t zeroBefore = opaque ? 0 : 1;
    for (size_t base = 0; base < width; base += kChunk) {
        const size_t n = width - base < kChunk ? width - base : kChunk;
        const size_t count = list_start_blocks(p + base, n, avail - base, (uint32_t)base, &zeroBefore, list);
        for (size_t i = 0; i < count; ++i) {
            uint64_t starts = list[i].starts;
            do {
                const size_t end = list[i].base + lowest_set_bit(starts);
                o = put_run(o, p + start, end - start, opaque, avail - start);
                opaque = !opaque;
                start = end;
                starts &= starts - 1;
            } while (starts != 0);
        }
    }
    return put_run(o, p + start, width - start, opaque, avail - start);
}

}  // namespace

size_t sti_encode_etrle(const uint8_t* indices, uint16_t width, uint16_t height, uint8_t* out) {
    // width x height < 2^32 pixels; the caller's buffer is larger still, so
    // the page's size fits size_t wherever this is called.
    const size_t total = (size_t)width * height;
    const uint8_t* p = indices;
    uint8_t* o = out;
    for (uint32_t r = 0; r < height; ++r, p += width) {
        if (width != 0) o = encode_row(p, width, total - (size_t)(p - indices), o);
        *o++ = 0x00;
    }
    return (size_t)(o - out);
}
