// Reads any bytes as each fact the sprite layer takes back at a save (a
// GIMP parasite of a crafted XCF can carry any): the pairs "W H" and
// "X Y" in the ranges the save asks for, and the header as opened. Checks that a pair is read
// only from its own exact text, and that a header is either refused with
// a message or read whole.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "sprite/fact_text.h"
#include "sti/sti.h"

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
}

// The ranges the save reads pairs in: the header's size, an empty page's
// size, the origin.
const int64_t kRanges[][2] = {{1, 65535}, {0, 65535}, {INT32_MIN, INT32_MAX}};

void check_pairs(const uint8_t* data, size_t size) {
    for (const auto& range : kRanges) {
        int64_t a = 0, b = 0;
        if (!sti_sprite::parse_pair_text(data, size, range[0], range[1], &a, &b)) continue;
        require(a >= range[0] && a <= range[1] && b >= range[0] && b <= range[1], "a pair read within its range");
        // What is read back is what a save would write, up to leading
        // zeros, blanks and a plus sign that strtoll accepts.
        const std::string text = sti_sprite::pair_text(a, b);
        int64_t a2 = 0, b2 = 0;
        require(sti_sprite::parse_pair_text(text.data(), text.size(), range[0], range[1], &a2, &b2) && a2 == a &&
                    b2 == b,
                "a pair's own text reads back the same");
    }
}

void check_header(const uint8_t* data, size_t size) {
    StiPreservedHeader kept;
    char error[256];
    memset(error, 'x', sizeof error);
    const int result = sti_read_preserved_header(data, size, &kept, error, sizeof error);
    if (result != 1) require(memchr(error, '\0', sizeof error) != nullptr, "a refused header says why");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check_pairs(size == 0 ? nullptr : data, size);
    check_header(data, size);
    return 0;
}
