// The byte buffers the picture layer reads from and writes to.
#ifndef PICTURE_BYTES_H
#define PICTURE_BYTES_H

#include <stdint.h>

#include <vector>

namespace picture {

using Bytes = std::vector<uint8_t>;

// The big-endian 32-bit number at `p`, as PNG stores lengths and checksums.
inline uint32_t read_be32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

}  // namespace picture

#endif
