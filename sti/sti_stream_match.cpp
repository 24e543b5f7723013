// Whether a stream holds a given page, without decoding it into buffers:
// what lets a writer keep a page's own bytes once it knows they still say
// what the page holds.
#include "sti.h"

namespace {

// Every index of [from, to) is 0.
bool all_transparent(const uint8_t* indices, size_t from, size_t to) {
    for (size_t k = from; k < to; ++k)
        if (indices[k] != 0) return false;
    return true;
}

}  // namespace

// Reads the stream by the same rules as the decoder: a row ends at 0x00 (the
// rest of it transparent) or, for the last row only, where the stream ends;
// a run past its row, a truncated literal or a stream that ends before the
// last row makes it unreadable; bytes after the last row are ignored.
int sti_stream_matches(const uint8_t* stream, uint32_t length, uint16_t width, uint16_t height,
                       const uint8_t* indices) {
    if (width == 0 || height == 0 || indices == nullptr || (stream == nullptr && length != 0)) return 0;
    size_t pos = 0, at = 0, rowEnd = width;
    uint32_t row = 0;
    for (;;) {
        if (pos == length) return row + 1 == height && all_transparent(indices, at, rowEnd);
        const uint8_t b = stream[pos++];
        const size_t n = b & 0x7F;
        if (b == 0) {
            if (!all_transparent(indices, at, rowEnd)) return 0;
            if (++row == height) return 1;
            if (pos == length) return 0;  // no bytes for the rows still to come
            at = rowEnd;
            rowEnd += width;
        } else if (b & 0x80) {
            if (at + n > rowEnd || !all_transparent(indices, at, at + n)) return 0;
            at += n;
        } else {
            if (length - pos < n || at + n > rowEnd) return 0;
            for (size_t k = 0; k < n; ++k)
                if (indices[at + k] != stream[pos + k]) return 0;
            at += n;
            pos += n;
        }
    }
}
