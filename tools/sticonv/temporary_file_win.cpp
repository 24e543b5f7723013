#include <windows.h>

#include <algorithm>
#include <random>

#include "temporary_file.h"
#include "../temporary_name.h"
#include "windows_text.h"

namespace sticonv {

namespace {

// Six letters or digits: a name nobody can plant in advance, tried again
// on the rare clash with an existing name.
std::string random_part() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937_64 rng(std::random_device{}() ^ ((uint64_t)GetCurrentProcessId() << 32) ^
                               (uint64_t)GetTickCount64());
    std::string part(6, 'a');
    for (char& c : part) c = kChars[rng() % (sizeof kChars - 1)];
    return part;
}

HANDLE as_handle(intptr_t handle) { return (HANDLE)handle; }

// WriteFile takes at most 4 GiB - 1 at a time.
bool write_all(HANDLE file, const uint8_t* data, size_t size) {
    while (size > 0) {
        // Capping each call at 1 GiB keeps the count within a DWORD: 2.5 GiB goes out as two full
        // calls and one of half a GiB.
        const DWORD wanted = (DWORD)std::min<size_t>(size, 1u << 30);
        DWORD n = 0;
        if (!WriteFile(file, data, wanted, &n, nullptr)) return false;
        if (n == 0) {
            // A successful call that wrote nothing leaves no useful error code, so one is set for
            // the caller's GetLastError.
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

void TemporaryFile::discard() {
    // The test is against -1, not for a negative value, because a HANDLE is pointer-sized and -1
    // is INVALID_HANDLE_VALUE.
    if (handle_ != -1) CloseHandle(as_handle(handle_));
    handle_ = -1;
    if (!path_.empty()) DeleteFileW(wide_text(path_).c_str());
    path_.clear();
}

bool TemporaryFile::create(const std::string& target, Failure* failure) {
    discard();
    target_ = target;
    // CREATE_NEW fails on any existing name, a link or a junction included,
    // so nothing planted there is ever opened.
    DWORD why = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = TemporaryBase(target, 15) + "." + random_part() + ".partial";
        // Read as well as written, for copy_within.
        const HANDLE handle = CreateFileW(wide_text(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            path_ = path;
            handle_ = (intptr_t)handle;
            return true;
        }
        why = GetLastError();
        if (why != ERROR_FILE_EXISTS && why != ERROR_ALREADY_EXISTS) break;
    }
    return fail(failure, kExitIo, target + ": cannot create: " + system_reason(why));
}

bool TemporaryFile::write(const uint8_t* data, size_t size, Failure* failure) {
    if (write_all(as_handle(handle_), data, size)) return true;
    const DWORD why = GetLastError();
    discard();
    return fail(failure, kExitIo, target_ + ": cannot write: " + system_reason(why));
}

bool TemporaryFile::copy_from(const TemporaryFile& other, Failure* failure) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of following it to its target.
    const HANDLE source = CreateFileW(wide_text(other.path_).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (source == INVALID_HANDLE_VALUE)
        return fail(failure, kExitIo, other.target_ + ": cannot read back: " + system_reason(GetLastError()));
    uint8_t chunk[1 << 16];
    DWORD n = 0;
    bool ok = true;
    bool readOk = true;
    // ReadFile reports the end of the file as success with n at 0, so readOk is what tells the end
    // from an error.
    while (ok && (readOk = ReadFile(source, chunk, sizeof chunk, &n, nullptr) != 0) && n > 0)
        ok = write(chunk, n, failure);
    // Taken before CloseHandle, which may change the last error.
    const DWORD why = GetLastError();
    CloseHandle(source);
    if (ok && !readOk) return fail(failure, kExitIo, other.target_ + ": cannot read back: " + system_reason(why));
    return ok;
}

bool TemporaryFile::write_at(uint64_t offset, const uint8_t* data, size_t size, Failure* failure) {
    LARGE_INTEGER at;
    at.QuadPart = (LONGLONG)offset;
    if (SetFilePointerEx(as_handle(handle_), at, nullptr, FILE_BEGIN)) return write(data, size, failure);
    const DWORD why = GetLastError();
    discard();
    return fail(failure, kExitIo, target_ + ": cannot write: " + system_reason(why));
}

bool TemporaryFile::copy_within(uint64_t from, uint64_t length, uint64_t to, Failure* failure) {
    uint8_t chunk[1 << 16];
    while (length > 0) {
        // On a handle opened without FILE_FLAG_OVERLAPPED this reads at the
        // offset given and returns when done; write_at sets the place of
        // every write itself.
        OVERLAPPED place{};
        place.Offset = (DWORD)from;
        place.OffsetHigh = (DWORD)(from >> 32);
        DWORD n = 0;
        const DWORD wanted = (DWORD)std::min<uint64_t>(length, sizeof chunk);
        const BOOL read = ReadFile(as_handle(handle_), chunk, wanted, &n, &place);
        if (!read || n == 0) {
            // A read that ends early means the file lost what was written.
            const DWORD why = read ? ERROR_HANDLE_EOF : GetLastError();
            discard();
            return fail(failure, kExitIo, target_ + ": cannot read back: " + system_reason(why));
        }
        if (!write_at(to, chunk, n, failure)) return false;
        from += n;
        to += n;
        length -= n;
    }
    return true;
}

bool TemporaryFile::finish(Failure* failure) {
    const HANDLE handle = as_handle(handle_);
    // Cleared first, so that discard does not close the handle a second time if CloseHandle fails.
    handle_ = -1;
    if (CloseHandle(handle)) return true;
    const DWORD why = GetLastError();
    discard();
    return fail(failure, kExitIo, target_ + ": cannot write: " + system_reason(why));
}

bool TemporaryFile::place(Failure* failure) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target already exists.
    if (!MoveFileExW(wide_text(path_).c_str(), wide_text(target_).c_str(), MOVEFILE_REPLACE_EXISTING))
        return fail(failure, kExitIo, target_ + ": cannot replace: " + system_reason(GetLastError()));
    path_.clear();
    return true;
}

}  // namespace sticonv
