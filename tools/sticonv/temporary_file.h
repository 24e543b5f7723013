// A file written beside its output under a new name and renamed over the
// output only when complete. The name is fresh each time and the file is
// created new and exclusive, so nothing planted there beforehand (a link,
// a FIFO, another file) is followed, waited on or overwritten. Everything
// that depends on the operating system is in temporary_file_posix.cpp and
// temporary_file_win.cpp.
#ifndef STICONV_TEMPORARY_FILE_H
#define STICONV_TEMPORARY_FILE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "failure.h"

namespace sticonv {

class TemporaryFile {
public:
    TemporaryFile() = default;
    // Removes the file unless it was renamed into place.
    ~TemporaryFile();
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates an empty file "TARGET.XXXXXX.partial" in `target`'s folder.
    // Failures name `target`.
    bool create(const std::string& target, Failure* failure);

    // Appends `size` bytes.
    bool write(const uint8_t* data, size_t size, Failure* failure);

    // Appends the whole content of `other`, a finished temporary file.
    bool copy_from(const TemporaryFile& other, Failure* failure);

    // Writes `size` bytes from `offset` (below 4 GiB), over what is there
    // or past the end, which leaves a gap for later writes to fill; write()
    // goes on after them.
    bool write_at(uint64_t offset, const uint8_t* data, size_t size, Failure* failure);

    // Copies `length` bytes this file already holds from `from` to `to`
    // (ranges that do not overlap), as write_at does.
    bool copy_within(uint64_t from, uint64_t length, uint64_t to, Failure* failure);

    // Closes the file; a full disk may show only here.
    bool finish(Failure* failure);

    // Renames the finished file over the target, replacing what is there.
    bool place(Failure* failure);

    const std::string& target() const { return target_; }

private:
    void discard();

    std::string target_;
    std::string path_;  // empty when there is no file of ours
    intptr_t handle_ = -1;  // open while writing: a file descriptor, or a Windows HANDLE
};

}  // namespace sticonv

#endif
