// The CRC-32 each PNG chunk ends with, over its type and body (the
// polynomial of ISO 3309 and zlib), for the chunk walk both readers share.
#ifndef PICTURE_PNG_CHECKSUM_H
#define PICTURE_PNG_CHECKSUM_H

#include <stddef.h>
#include <stdint.h>

namespace picture {

// `crc` carried on over `size` more bytes; 0 before the first.
uint32_t png_checksum(uint32_t crc, const uint8_t* data, size_t size);

}  // namespace picture

#endif
