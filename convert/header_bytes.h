// The header bytes a file keeps outside the format's fields (sti.h's
// StiPreservedHeader) as text a person can read: each of the form's byte
// ranges as hex digits, ranges one after another, separated by spaces.
//
//   "00000000 0808080000000000000000000000 000000 000000000000000000000000"
//    12-15    30-43                         45-47  52-63          (indexed)
#ifndef CONVERT_HEADER_BYTES_H
#define CONVERT_HEADER_BYTES_H

#include <stdint.h>

#include <string>

#include "sti/sti.h"

namespace sticonv {

// The bytes of `kept` as above.
std::string format_header_bytes(const StiPreservedHeader& kept);

// The same with each range's offsets in front, for info:
// "12-15 00000000, 30-43 08080800..., ...".
std::string describe_header_bytes(const StiPreservedHeader& kept);

// Reads text in format_header_bytes' form (spaces anywhere are ignored)
// into kept->bytes for kept->form; false, with *error saying what it must
// be, for any other text.
bool parse_header_bytes(const std::string& text, StiPreservedHeader* kept, std::string* error);

}  // namespace sticonv

#endif
