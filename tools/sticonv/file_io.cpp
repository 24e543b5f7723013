#include "file_io.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace sticonv {

bool read_file(const std::string& path, uint64_t limit, Bytes* out, Failure* failure) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return fail(failure, kExitIo, path + ": cannot open: " + strerror(errno));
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
    if (tooLong) return fail(failure, kExitRefused, path + ": file is larger than " + std::to_string(limit) + " bytes");
    return true;
}

bool write_file(const std::string& path, const uint8_t* data, size_t size, Failure* failure) {
    const std::string temporary = path + ".partial";
    FILE* f = fopen(temporary.c_str(), "wb");
    if (f == nullptr) return fail(failure, kExitIo, path + ": cannot create: " + strerror(errno));
    const bool written = size == 0 || fwrite(data, 1, size, f) == size;
    const int writeErrno = errno;
    // fclose flushes: a full disk may show only here.
    const bool closed = fclose(f) == 0;
    if (!written || !closed) {
        const int why = !written ? writeErrno : errno;
        remove(temporary.c_str());
        return fail(failure, kExitIo, path + ": cannot write: " + strerror(why));
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        remove(temporary.c_str());
        return fail(failure, kExitIo, path + ": cannot write: " + ec.message());
    }
    return true;
}

std::string join_path(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

}  // namespace sticonv
