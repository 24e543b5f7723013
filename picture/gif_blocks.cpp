#include "picture/gif_blocks.h"

#include <string.h>

namespace picture {

namespace {

const size_t kHeaderSize = 13;  // signature, version and screen descriptor
const size_t kImageDescriptorSize = 10;
const uint8_t kExtension = 0x21, kImage = 0x2C, kTrailer = 0x3B;
const uint8_t kHasTable = 0x80;

// Bytes of the colour table that `flags` announces.
size_t table_size(uint8_t flags) { return (flags & kHasTable) ? (size_t)3 << ((flags & 7) + 1) : 0; }

// Skips a run of sub-blocks at *at, ending past its zero-length block.
bool skip_sub_blocks(const Bytes& gif, size_t* at) {
    while (*at < gif.size()) {
        const size_t length = gif[*at];
        *at += 1;
        if (length == 0) return true;
        if (length > gif.size() - *at) return false;
        *at += length;
    }
    return false;
}

}  // namespace

bool drop_repeated_colour_tables(Bytes* gif) {
    const Bytes& in = *gif;
    if (in.size() < kHeaderSize) return false;
    const size_t globalSize = table_size(in[10]);
    if (globalSize > in.size() - kHeaderSize) return false;
    const uint8_t* global = in.data() + kHeaderSize;
    Bytes out(in.begin(), in.begin() + kHeaderSize + globalSize);
    size_t at = kHeaderSize + globalSize;
    while (at < in.size() && in[at] != kTrailer) {
        const size_t start = at;
        if (in[at] == kExtension) {
            at += 2;  // introducer and label
            if (at > in.size() || !skip_sub_blocks(in, &at)) return false;
            out.insert(out.end(), in.begin() + start, in.begin() + at);
            continue;
        }
        if (in[at] != kImage || in.size() - at < kImageDescriptorSize) return false;
        const uint8_t flags = in[at + 9];
        const size_t localSize = table_size(flags);
        at += kImageDescriptorSize;
        if (localSize > in.size() - at) return false;
        const bool repeated = localSize != 0 && localSize == globalSize && memcmp(in.data() + at, global, localSize) == 0;
        out.insert(out.end(), in.begin() + start, in.begin() + start + kImageDescriptorSize);
        if (repeated) {
            // The descriptor's flags without the table (and its size bits).
            out.back() = (uint8_t)(flags & ~(kHasTable | 7));
        } else {
            out.insert(out.end(), in.begin() + at, in.begin() + at + localSize);
        }
        at += localSize + 1;  // the table, and LZW's minimum code size
        if (at > in.size()) return false;
        out.push_back(in[at - 1]);
        const size_t data = at;
        if (!skip_sub_blocks(in, &at)) return false;
        out.insert(out.end(), in.begin() + data, in.begin() + at);
    }
    if (at >= in.size()) return false;
    out.push_back(kTrailer);
    gif->swap(out);
    return true;
}

}  // namespace picture
