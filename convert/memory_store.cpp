#include "memory_store.h"

#include <string.h>

namespace sticonv {

// Grows the file to `end` bytes when it is shorter. Offsets and sizes are
// below 4 GiB each, so `end` does not wrap; it may still be more than a
// 32-bit process can hold.
bool MemoryStore::reach(uint64_t end, Failure* failure) {
    if (end > SIZE_MAX) return fail(failure, kExitIo, outPath_ + ": the file does not fit this process's memory");
    if (end > bytes_.size()) bytes_.resize((size_t)end);
    return true;
}

bool MemoryStore::write_at(uint64_t offset, const uint8_t* data, size_t size, Failure* failure) {
    if (size == 0) return true;
    if (!reach(offset + size, failure)) return false;
    memcpy(&bytes_[(size_t)offset], data, size);
    return true;
}

bool MemoryStore::copy_within(uint64_t from, uint64_t length, uint64_t to, Failure* failure) {
    if (length == 0) return true;
    if (from + length > bytes_.size()) return fail(failure, kExitIo, outPath_ + ": a copy reads past the file");
    if (!reach(to + length, failure)) return false;
    memmove(&bytes_[(size_t)to], &bytes_[(size_t)from], (size_t)length);
    return true;
}

bool MemoryStore::commit(Failure*) {
    committed_ = true;
    return true;
}

}  // namespace sticonv
