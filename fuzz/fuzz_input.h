// Reading a fuzzer's input field by field: bytes past its end read as 0,
// and a block asked for at the end comes back shorter.
#ifndef FUZZ_FUZZ_INPUT_H
#define FUZZ_FUZZ_INPUT_H

#include <stddef.h>
#include <stdint.h>

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos;

    uint8_t byte() { return pos < size ? data[pos++] : 0; }

    // Up to n bytes, fewer when the input runs out.
    const uint8_t* take(size_t n, size_t* got) {
        *got = size - pos < n ? size - pos : n;
        const uint8_t* p = data + pos;
        pos += *got;
        return p;
    }
};

#endif
