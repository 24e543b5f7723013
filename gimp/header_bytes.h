// The header bytes that no reader interprets (unpackedSize, the unused
// fields, the flag bits other than RGB, INDEXED, ZLIB and ETRLE): a save
// puts back those of the header a file was opened with, so an unchanged
// sprite comes back byte for byte.
//
// This is the one place where the plug-in reads raw header bytes; the set
// belongs to the codec, and this piece goes once the codec offers it.
//
//   indexed files:  bytes 4-7, 12-15, 30-43, 45-47, 52-63 and the flag bits
//   16-bit files:   bytes 12-15, 24-43, 45-47, 52-63 and the flag bits
#ifndef GIMP_STI_HEADER_BYTES_H
#define GIMP_STI_HEADER_BYTES_H

#include <stddef.h>
#include <stdint.h>

namespace gimp_sti {

const size_t kHeaderBytes = 64;

// Writes the set of the 64-byte header `opened` over the 64-byte header
// `written`, leaving every other byte and bit of it. Both must be of the
// same pixel form (RGB, else indexed); false, changing nothing, when not.
bool restore_header_bytes(const uint8_t* opened, uint8_t* written);

}  // namespace gimp_sti

#endif
