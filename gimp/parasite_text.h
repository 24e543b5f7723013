// The text of the plug-in's pair parasites ("W H", "X Y"), written and read
// without GIMP, so that reading can be tested and fuzzed on any bytes a
// crafted XCF may carry.
#ifndef GIMP_STI_PARASITE_TEXT_H
#define GIMP_STI_PARASITE_TEXT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace gimp_sti {

// "A B": two decimal integers and one space.
std::string pair_text(int64_t a, int64_t b);

// True when the `size` bytes at `data` are exactly "A B" with both within
// [min, max]; false for anything else (no data, other characters, a
// number out of range, bytes after the second).
bool parse_pair_text(const void* data, size_t size, int64_t min, int64_t max, int64_t* a, int64_t* b);

}  // namespace gimp_sti

#endif
