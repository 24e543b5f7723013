// The byte buffers the picture layer reads from and writes to.
#ifndef PICTURE_BYTES_H
#define PICTURE_BYTES_H

#include <stdint.h>

#include <vector>

namespace picture {

using Bytes = std::vector<uint8_t>;

}  // namespace picture

#endif
