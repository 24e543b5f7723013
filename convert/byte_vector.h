// The byte buffers the converter's core takes and gives: a file's bytes,
// a picture's pixels.
#ifndef CONVERT_BYTE_VECTOR_H
#define CONVERT_BYTE_VECTOR_H

#include <stdint.h>

#include <vector>

namespace sticonv {

using Bytes = std::vector<uint8_t>;

}  // namespace sticonv

#endif
