// Reading whole files on Windows, through the wide-character calls so that
// any name opens.
#include <windows.h>

#include <algorithm>

#include "file_io.h"
#include "windows_text.h"

namespace sticonv {

namespace {

// Closes the handle on scope exit.
struct FileHandle {
    HANDLE handle;
    ~FileHandle() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

// Reads `file` to its end, at most `limit` bytes.
bool read_handle(HANDLE file, const std::string& path, uint64_t limit, Bytes* out, Failure* failure) {
    out->clear();
    uint8_t chunk[1 << 16];
    DWORD n = 0;
    for (;;) {
        // One byte past the limit tells a file that is too long.
        const uint64_t wanted = std::min<uint64_t>(sizeof chunk, limit + 1 - out->size());
        if (!ReadFile(file, chunk, (DWORD)wanted, &n, nullptr))
            return fail(failure, kExitIo, path + ": cannot read: " + system_reason(GetLastError()));
        if (n == 0) return true;
        if (out->size() + n > limit)
            return fail(failure, kExitRefused, path + ": file is larger than " + std::to_string(limit) + " bytes");
        out->insert(out->end(), chunk, chunk + n);
    }
}

HANDLE open_for_reading(const std::string& path, DWORD flags) {
    return CreateFileW(wide_text(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

}  // namespace

bool read_file(const std::string& path, uint64_t limit, Bytes* out, Failure* failure) {
    FileHandle file{open_for_reading(path, 0)};
    if (file.handle == INVALID_HANDLE_VALUE)
        return fail(failure, kExitIo, path + ": cannot open: " + system_reason(GetLastError()));
    return read_handle(file.handle, path, limit, out, failure);
}

bool read_regular_file(const std::string& path, uint64_t limit, Bytes* out, Failure* failure) {
    // The name itself is opened, not what a reparse point (a link or a
    // junction) leads to, and a folder opens too, so that what it is gets
    // checked on the open handle, which is then read.
    FileHandle file{open_for_reading(path, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS)};
    if (file.handle == INVALID_HANDLE_VALUE)
        return fail(failure, kExitIo, path + ": cannot open: " + system_reason(GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.handle, &info))
        return fail(failure, kExitIo, path + ": cannot read: " + system_reason(GetLastError()));
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return fail(failure, kExitRefused, path + ": is a link; a manifest names files inside its folder");
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(file.handle) != FILE_TYPE_DISK)
        return fail(failure, kExitRefused,
                    path + ": is not a regular file (a device, a FIFO or a folder); a manifest names files");
    const uint64_t size = ((uint64_t)info.nFileSizeHigh << 32) | info.nFileSizeLow;
    if (size > limit)
        return fail(failure, kExitRefused, path + ": file is larger than " + std::to_string(limit) + " bytes");
    return read_handle(file.handle, path, limit, out, failure);
}

}  // namespace sticonv
