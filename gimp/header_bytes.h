// The header bytes that no reader interprets (unpackedSize, the unused
// fields, the flag bits other than RGB, INDEXED, ZLIB and ETRLE), kept from
// an opened file so that a save writes them back and an unchanged sprite
// comes back byte for byte.
//
// This is the one place where the plug-in touches raw header bytes; the set
// of bytes belongs to the codec, and this piece goes once the codec offers it.
//
//   indexed files:  bytes 4-7, 12-15, 30-43, 45-47, 52-63 and the flag bits
//   16-bit files:   bytes 12-15, 24-43, 45-47, 52-63 and the flag bits
#ifndef GIMP_STI_HEADER_BYTES_H
#define GIMP_STI_HEADER_BYTES_H

#include <stddef.h>
#include <stdint.h>

namespace gimp_sti {

enum class HeaderForm { kIndexed, kRgb565 };

const size_t kHeaderBytes = 64;

// Copies the set of `form` from the 64-byte `header` into `kept`, every
// other byte and bit zero.
void keep_header_bytes(const uint8_t* header, HeaderForm form, uint8_t* kept);

// Writes the set of `form` from `kept` over the 64-byte `header`, leaving
// every other byte and bit as it is.
void restore_header_bytes(const uint8_t* kept, HeaderForm form, uint8_t* header);

}  // namespace gimp_sti

#endif
