#include "sti_file.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "sti/sti.h"
#include "../tools/temporary_name.h"

namespace sti_sprite {

namespace {

// A file can hold no more than header, palette, a full table and two
// blocks of 32-bit length; the parser ignores bytes past them.
const uint64_t kMaxStiFile =
    STI_HEADER_SIZE + STI_PALETTE_SIZE + (uint64_t)STI_SUBIMAGE_ENTRY_SIZE * 65535 + 2 * (uint64_t)0xFFFFFFFFu;

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

std::string system_error(const char* what, const char* path, int why) {
    return std::string(what) + " '" + path + "': " + strerror(why);
}

// The file's length, found by seeking; -1 when it cannot be.
int64_t file_length(FILE* f) {
    if (fseeko(f, 0, SEEK_END) != 0) return -1;
    const off_t length = ftello(f);
    if (length < 0 || fseeko(f, 0, SEEK_SET) != 0) return -1;
    return (int64_t)length;
}

}  // namespace

bool read_sti_file(const char* path, FileBytes* bytes, std::string* error) {
    FileHandle f(fopen(path, "rb"));
    if (!f) {
        *error = system_error("Could not open", path, errno);
        return false;
    }
    const int64_t length = file_length(f.get());
    if (length < 0) {
        *error = system_error("Could not read", path, errno);
        return false;
    }
    const uint64_t size = (uint64_t)length < kMaxStiFile ? (uint64_t)length : kMaxStiFile;
    // A 32-bit build cannot hold the largest files in memory.
    if ((uint64_t)(size_t)size != size) {
        *error = "Out of memory.";
        return false;
    }
    CBlock data = allocate_block((size_t)size);
    if (!data) {
        *error = "Out of memory.";
        return false;
    }
    if (size > 0 && fread(data.get(), 1, (size_t)size, f.get()) != (size_t)size) {
        *error = system_error("Could not read", path, ferror(f.get()) ? errno : EIO);
        return false;
    }
    bytes->data = std::move(data);
    bytes->size = (size_t)size;
    return true;
}

bool write_whole_file(const char* path, const uint8_t* data, size_t size, std::string* error) {
    // A new file of its own in the output's folder (mkstemp: created
    // exclusively, so a link, pipe or file planted beside the output is
    // never followed, waited on or overwritten), moved over the output once
    // whole: a failed write keeps the earlier file.
    std::string temporary = TemporaryBase(path, 15) + ".partial-XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0) {
        *error = system_error("Could not open", temporary.c_str(), errno) + " for writing";
        return false;
    }
    // mkstemp makes the file private; the output gets the usual mode.
    const mode_t mask = umask(0);
    umask(mask);
    const bool moded = fchmod(fd, 0666 & ~mask) == 0;
    const int modeErrno = errno;
    FILE* f = fdopen(fd, "wb");
    if (f == nullptr || !moded) {
        *error = system_error("Could not write", path, f == nullptr ? errno : modeErrno);
        f != nullptr ? fclose(f) : close(fd);
        remove(temporary.c_str());
        return false;
    }
    const bool written = size == 0 || fwrite(data, 1, size, f) == size;
    const int writeErrno = errno;
    // fclose flushes: a full disk may show only here.
    const bool closed = fclose(f) == 0;
    if (!written || !closed) {
        *error = system_error("Could not write", path, !written ? writeErrno : errno);
        remove(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), path) != 0) {
        *error = system_error("Could not write", path, errno);
        remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace sti_sprite
