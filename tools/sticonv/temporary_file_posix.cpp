#include "temporary_file.h"
#include "../temporary_name.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <random>

namespace sticonv {

namespace {

// Six letters or digits: a name nobody can plant in advance, tried again
// on the rare clash with an existing name.
std::string random_part() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937_64 rng(std::random_device{}() ^ ((uint64_t)getpid() << 32));
    std::string part(6, 'a');
    // sizeof counts the closing NUL, so taking 1 off keeps the index within the 62 letters and
    // digits, 0 to 61.
    for (char& c : part) c = kChars[rng() % (sizeof kChars - 1)];
    return part;
}

bool write_all(int handle, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(handle, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so EIO gives the caller a reason to print.
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= (size_t)n;
    }
    return true;
}

}  // namespace

void TemporaryFile::discard() {
    if (handle_ >= 0) ::close((int)handle_);
    handle_ = -1;
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
}

bool TemporaryFile::create(const std::string& target, Failure* failure) {
    discard();
    target_ = target;
    // O_EXCL fails on any existing name, a link or a FIFO included;
    // O_NOFOLLOW says so explicitly for a link.
    // Read as well as written, for copy_within.
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = TemporaryBase(target, 15) + "." + random_part() + ".partial";
        const int handle = ::open(path.c_str(), flags, 0666);
        if (handle >= 0) {
            path_ = path;
            handle_ = handle;
            return true;
        }
        if (errno != EEXIST) break;
    }
    return fail(failure, kExitIo, target + ": cannot create: " + strerror(errno));
}

bool TemporaryFile::write(const uint8_t* data, size_t size, Failure* failure) {
    if (write_all((int)handle_, data, size)) return true;
    // Saved first because the close and unlink in discard can overwrite errno.
    const int why = errno;
    discard();
    return fail(failure, kExitIo, target_ + ": cannot write: " + strerror(why));
}

bool TemporaryFile::copy_from(const TemporaryFile& other, Failure* failure) {
    const int source = ::open(other.path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0) return fail(failure, kExitIo, other.target_ + ": cannot read back: " + strerror(errno));
    uint8_t chunk[1 << 16];
    ssize_t n = 0;
    bool ok = true;
    // An interrupted read leaves ok true and goes round again; 0 ends the loop at the end of the
    // file.
    while (ok && ((n = ::read(source, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR)))
        ok = n < 0 || write(chunk, (size_t)n, failure);
    const int why = errno;
    ::close(source);
    // When ok is false, write has already filled in failure and discarded this file, so only a
    // read error is reported here.
    if (ok && n < 0) return fail(failure, kExitIo, other.target_ + ": cannot read back: " + strerror(why));
    return ok;
}

bool TemporaryFile::write_at(uint64_t offset, const uint8_t* data, size_t size, Failure* failure) {
    // off_t is 64 bits on every system the converter builds for.
    if (::lseek((int)handle_, (off_t)offset, SEEK_SET) >= 0) return write(data, size, failure);
    const int why = errno;
    discard();
    return fail(failure, kExitIo, target_ + ": cannot write: " + strerror(why));
}

bool TemporaryFile::copy_within(uint64_t from, uint64_t length, uint64_t to, Failure* failure) {
    uint8_t chunk[1 << 16];
    while (length > 0) {
        const size_t wanted = (size_t)std::min<uint64_t>(length, sizeof chunk);
        const ssize_t n = ::pread((int)handle_, chunk, wanted, (off_t)from);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A read that ends early means the file lost what was written.
            const int why = n == 0 ? EIO : errno;
            discard();
            return fail(failure, kExitIo, target_ + ": cannot read back: " + strerror(why));
        }
        if (!write_at(to, chunk, (size_t)n, failure)) return false;
        from += (uint64_t)n;
        to += (uint64_t)n;
        length -= (uint64_t)n;
    }
    return true;
}

bool TemporaryFile::finish(Failure* failure) {
    const int handle = (int)handle_;
    // Cleared before the close, so that discard on the failure path does not close the same
    // descriptor number twice.
    handle_ = -1;
    if (::close(handle) == 0) return true;
    const int why = errno;
    discard();
    return fail(failure, kExitIo, target_ + ": cannot write: " + strerror(why));
}

bool TemporaryFile::place(Failure* failure) {
    if (::rename(path_.c_str(), target_.c_str()) != 0)
        return fail(failure, kExitIo, target_ + ": cannot replace: " + strerror(errno));
    // The temporary name no longer exists after the rename; forgetting it keeps the destructor
    // from unlinking that name.
    path_.clear();
    return true;
}

}  // namespace sticonv
