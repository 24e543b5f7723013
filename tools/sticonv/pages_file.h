// The file import makes, on the disk: a temporary file beside the output,
// created at the first write and renamed over the output only when it is
// complete (temporary_file.h), as the core's import writes it
// (pages_assembly.h).
#ifndef STICONV_PAGES_FILE_H
#define STICONV_PAGES_FILE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "failure.h"
#include "pages_assembly.h"
#include "temporary_file.h"

namespace sticonv {

class TemporaryFileStore : public FileStore {
public:
    explicit TemporaryFileStore(std::string outPath) : outPath_(std::move(outPath)) {}

    bool write_at(uint64_t offset, const uint8_t* data, size_t size, Failure* failure) override;
    bool copy_within(uint64_t from, uint64_t length, uint64_t to, Failure* failure) override;
    // Closes the file and renames it over the output.
    bool commit(Failure* failure) override;

private:
    std::string outPath_;  // from the constructor
    TemporaryFile file_;   // created by the first write, placed by commit()
    bool created_ = false; // file_ has been created
};

}  // namespace sticonv

#endif
