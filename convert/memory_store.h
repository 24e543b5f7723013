// The file import makes, in memory: for a front end that hands the bytes
// on itself (the C interface, and through it the browser page).
#ifndef CONVERT_MEMORY_STORE_H
#define CONVERT_MEMORY_STORE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "byte_vector.h"
#include "pages_assembly.h"

namespace sticonv {

class MemoryStore : public FileStore {
public:
    // Failures (a file past this process's memory) name `outPath`.
    explicit MemoryStore(std::string outPath) : outPath_(std::move(outPath)) {}

    bool write_at(uint64_t offset, const uint8_t* data, size_t size, Failure* failure) override;
    bool copy_within(uint64_t from, uint64_t length, uint64_t to, Failure* failure) override;
    bool commit(Failure* failure) override;

    // The file, once committed.
    bool committed() const { return committed_; }
    const Bytes& bytes() const { return bytes_; }

private:
    bool reach(uint64_t end, Failure* failure);

    std::string outPath_;     // from the constructor
    Bytes bytes_;             // the file so far; gaps are zeros until written
    bool committed_ = false;  // set by commit()
};

}  // namespace sticonv

#endif
