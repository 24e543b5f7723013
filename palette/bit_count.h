// Counting the set bits of a 64-bit word, in two forms: shifts and adds,
// which every processor of the target runs, and one instruction (POPCNT)
// for code built for processors that have it. Hot loops are written once
// over a Bits policy and built twice; BitCountInstruction() chooses at run
// time.
#ifndef PALETTE_BIT_COUNT_H
#define PALETTE_BIT_COUNT_H

#include <stdint.h>

// Marks a function built for processors with POPCNT; calling it elsewhere
// faults, so only after BitCountInstruction() said yes. The loops it runs
// are inlined into it (STI_INLINE_LOOP) so that they are built that way too.
#if defined(__x86_64__) || defined(__i386__)
#define STI_POPCNT_TARGET __attribute__((target("popcnt")))
#else
#define STI_POPCNT_TARGET
#endif
#define STI_INLINE_LOOP inline __attribute__((always_inline))

inline uint32_t CountBits(uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return (uint32_t)((x * 0x0101010101010101ull) >> 56);
}

struct PortableBits {
    static uint32_t Count(uint64_t x) { return CountBits(x); }
};

// Only inside STI_POPCNT_TARGET functions.
struct InstructionBits {
    static uint32_t Count(uint64_t x) { return (uint32_t)__builtin_popcountll(x); }
};

// Whether this processor has POPCNT (always true where the target needs no
// check).
bool BitCountInstruction();

#endif
