// The texts facts hold ("indexed", "16", the pairs "W H" and "X Y"),
// written and read here alone, so that reading can be tested and fuzzed on
// any bytes a crafted XCF may carry as a parasite.
#ifndef STI_SPRITE_FACT_TEXT_H
#define STI_SPRITE_FACT_TEXT_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "sprite_document.h"

namespace sti_sprite {

// "A B": two decimal integers and one space.
std::string pair_text(int64_t a, int64_t b);

// True when the `size` bytes at `data` are exactly "A B" with both within
// [min, max]; false for anything else (no data, other characters, a
// number out of range, bytes after the second).
bool parse_pair_text(const void* data, size_t size, int64_t min, int64_t max, int64_t* a, int64_t* b);

SpriteFact bytes_fact(const char* name, const uint8_t* bytes, size_t size);
SpriteFact text_fact(const char* name, const std::string& text);
SpriteFact pair_fact(const char* name, int64_t a, int64_t b);

// Whether `facts` hold `name` with exactly the bytes of `text`.
bool fact_is(const std::vector<SpriteFact>& facts, const char* name, const char* text);

// The pair `name` holds when it is there and reads as parse_pair_text reads.
bool fact_pair(const std::vector<SpriteFact>& facts, const char* name, int64_t min, int64_t max, int64_t* a,
               int64_t* b);

}  // namespace sti_sprite

#endif
