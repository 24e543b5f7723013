#include "bit_count.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

bool BitCountInstruction() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    return (ecx & bit_POPCNT) != 0;
}
#else
bool BitCountInstruction() { return true; }
#endif
