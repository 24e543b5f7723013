// Reading whole files on POSIX systems.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "file_io.h"

namespace sticonv {

namespace {

// Reads `f` to its end, at most `limit` bytes, and closes it.
bool read_stream(FILE* f, const std::string& path, uint64_t limit, Bytes* out, Failure* failure) {
    out->clear();
    uint8_t chunk[1 << 16];
    size_t n = 0;
    while (out->size() < limit &&
           (n = fread(chunk, 1, (size_t)std::min<uint64_t>(sizeof chunk, limit - out->size()), f)) > 0)
        out->insert(out->end(), chunk, chunk + n);
    const bool tooLong = out->size() == limit && fgetc(f) != EOF;
    const bool failed = ferror(f) != 0;
    const int why = errno;
    fclose(f);
    if (failed) return fail(failure, kExitIo, path + ": cannot read: " + strerror(why));
    if (tooLong) return fail(failure, kExitRefused, too_large_message(path, limit));
    return true;
}

}  // namespace

// Unlike read_regular_file, this follows links and does not check what kind of file it opens.
bool read_file(const std::string& path, uint64_t limit, Bytes* out, Failure* failure) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return fail(failure, kExitIo, path + ": cannot open: " + strerror(errno));
    return read_stream(f, path, limit, out, failure);
}

bool read_regular_file(const std::string& path, uint64_t limit, Bytes* out, Failure* failure) {
    // Not following a link, and not waiting for a FIFO's writer: what the
    // name is gets checked on the open file itself, which is then read.
    const int handle = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0 && errno == ELOOP)
        return fail(failure, kExitRefused, path + ": is a link; a manifest names files inside its folder");
    if (handle < 0) return fail(failure, kExitIo, path + ": cannot open: " + strerror(errno));
    struct stat info {};
    const bool statted = fstat(handle, &info) == 0;
    const int why = errno;
    std::string refused;
    if (statted && !S_ISREG(info.st_mode))
        refused = path + ": is not a regular file (a device, a FIFO or a folder); a manifest names files";
    else if (statted && (uint64_t)info.st_size > limit)
        refused = too_large_message(path, limit);
    FILE* f = statted && refused.empty() ? fdopen(handle, "rb") : nullptr;
    if (f == nullptr) {
        const int fdopenWhy = errno;
        close(handle);
        if (!refused.empty()) return fail(failure, kExitRefused, refused);
        return fail(failure, kExitIo, path + ": cannot read: " + strerror(statted ? fdopenWhy : why));
    }
    return read_stream(f, path, limit, out, failure);
}

}  // namespace sticonv
