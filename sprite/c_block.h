// A block from the C allocator, released on scope exit: the codec hands
// out its files and streams this way, and large pixel buffers are taken
// the same way so that a shortage is an answer, not an exception.
#ifndef STI_SPRITE_C_BLOCK_H
#define STI_SPRITE_C_BLOCK_H

#include <stdint.h>
#include <stdlib.h>

#include <memory>

namespace sti_sprite {

struct FreeDeleter {
    void operator()(uint8_t* p) const { free(p); }
};
using CBlock = std::unique_ptr<uint8_t, FreeDeleter>;

// `size` bytes (at least one, so that an empty block is not a failure).
inline CBlock allocate_block(size_t size) { return CBlock((uint8_t*)malloc(size > 0 ? size : 1)); }

}  // namespace sti_sprite

#endif
