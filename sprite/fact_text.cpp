#include "fact_text.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace sti_sprite {

namespace {

// One decimal integer within [min, max] at *p, moving *p past it.
bool read_integer(const char** p, const char* end, int64_t min, int64_t max, int64_t* value) {
    const std::string digits(*p, end);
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
    return read_integer(&p, end, min, max, a) && p < end && *p == ' ' && read_integer(&p, end, min, max, b) &&
           p == end;
}

SpriteFact bytes_fact(const char* name, const uint8_t* bytes, size_t size) {
    return SpriteFact{name, std::vector<uint8_t>(bytes, bytes + size)};
}

SpriteFact text_fact(const char* name, const std::string& text) {
    return SpriteFact{name, std::vector<uint8_t>(text.begin(), text.end())};
}

SpriteFact pair_fact(const char* name, int64_t a, int64_t b) { return text_fact(name, pair_text(a, b)); }

bool fact_is(const std::vector<SpriteFact>& facts, const char* name, const char* text) {
    const SpriteFact* fact = find_fact(facts, name);
    const size_t size = strlen(text);
    return fact != nullptr && fact->bytes.size() == size && (size == 0 || memcmp(fact->bytes.data(), text, size) == 0);
}

bool fact_pair(const std::vector<SpriteFact>& facts, const char* name, int64_t min, int64_t max, int64_t* a,
               int64_t* b) {
    const SpriteFact* fact = find_fact(facts, name);
    return fact != nullptr && parse_pair_text(fact->bytes.data(), fact->bytes.size(), min, max, a, b);
}

}  // namespace sti_sprite
