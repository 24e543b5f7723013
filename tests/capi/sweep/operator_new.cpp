// The C++ allocations of this test program (the sprite layer's and the C
// interface's containers and handles) through the C allocator, which the
// link wraps, so that the sweep can fail them too.
#include <stdlib.h>

#include <new>

void* operator new(size_t size) {
    void* block = malloc(size != 0 ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* operator new[](size_t size) { return operator new(size); }

void operator delete(void* block) noexcept { free(block); }

void operator delete[](void* block) noexcept { free(block); }

void operator delete(void* block, size_t) noexcept { free(block); }

void operator delete[](void* block, size_t) noexcept { free(block); }
