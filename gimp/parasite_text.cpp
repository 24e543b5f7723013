/*
 * Turns two integers into the text "A B" and reads such text back from a sized byte block, taking
 * the first number, the space and the second number in turn through one moving pointer.
 */
#include "parasite_text.h"

#include <errno.h>
#include <stdlib.h>

namespace gimp_sti {

namespace {

// One decimal integer within [min, max] at *p, moving *p past it.
bool read_integer(const char** p, const char* end, int64_t min, int64_t max, int64_t* value) {
    // strtoll needs a terminating NUL, which the block does not promise, so the remaining bytes
    // are copied into a string first.
    const std::string digits(*p, end);
    // strtoll reports overflow through errno but never clears it, so a stale value would reject a
    // good number.
    errno = 0;
    char* stop = nullptr;
    const long long v = strtoll(digits.c_str(), &stop, 10);
    if (stop == digits.c_str() || errno != 0 || v < min || v > max) return false;
    *p += stop - digits.c_str();
    *value = v;
    return true;
}

}  // namespace

std::string pair_text(int64_t a, int64_t b) { return std::to_string(a) + " " + std::to_string(b); }

bool parse_pair_text(const void* data, size_t size, int64_t min, int64_t max, int64_t* a, int64_t* b) {
    const char* p = (const char*)data;
    if (p == nullptr) return false;
    const char* end = p + size;
    // The p < end test comes before *p is read, so "12" alone fails without a read past the block.
    return read_integer(&p, end, min, max, a) && p < end && *p == ' ' && read_integer(&p, end, min, max, b) &&
           p == end;
}

}  // namespace gimp_sti
