// Reading whole files on Windows, through the wide-character calls so that
// any name opens.
#include <windows.h>

#include <algorithm>
#include <string>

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
            return fail(failure, kExitRefused, too_large_message(path, limit));
        out->insert(out->end(), chunk, chunk + n);
    }
}

HANDLE open_for_reading(const std::string& path, DWORD flags) {
    return CreateFileW(wide_text(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// The path the system resolves an open handle to ("\\?\C:\folder\name");
// empty when it cannot tell.
std::wstring resolved_path(HANDLE handle) {
    const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    const DWORD needed = GetFinalPathNameByHandleW(handle, nullptr, 0, flags);
    if (needed == 0) return std::wstring();
    std::wstring path(needed, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, &path[0], needed, flags);
    if (length == 0 || length >= needed) return std::wstring();
    path.resize(length);
    return path;
}

// `path` made absolute, separators as backslashes; empty when it cannot be.
std::wstring full_path(const std::wstring& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return std::wstring();
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
    if (length == 0 || length >= needed) return std::wstring();
    full.resize(length);
    return full;
}

// Whether `file`, opened by `path`, is not the entry of that name in its
// folder but what a link there leads to. Wine opens a POSIX link as its
// target and shows no reparse point, neither on the handle nor in the
// folder's listing; only the handle's resolved path tells. That path is
// compared with the folder's resolved path and the entry's own name as
// the listing gives it (so a short or differently cased name still
// matches, and a folder on the way that is a link counts for both). False
// when the system cannot resolve either path, as some file systems cannot.
bool leads_elsewhere(HANDLE file, const std::string& path) {
    const std::wstring full = full_path(wide_text(path));
    const size_t slash = full.find_last_of(L'\\');
    if (slash == std::wstring::npos) return false;
    WIN32_FIND_DATAW entry{};
    const HANDLE search =
        FindFirstFileExW(full.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    const FileHandle folder{CreateFileW(full.substr(0, slash + 1).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (folder.handle == INVALID_HANDLE_VALUE) return false;
    std::wstring expected = resolved_path(folder.handle);
    const std::wstring resolved = resolved_path(file);
    if (expected.empty() || resolved.empty()) return false;
    if (expected.back() != L'\\') expected += L'\\';
    expected += entry.cFileName;
    return CompareStringOrdinal(expected.c_str(), (int)expected.size(), resolved.c_str(), (int)resolved.size(),
                                TRUE) != CSTR_EQUAL;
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
    const std::string link = path + ": is a link; a manifest names files inside its folder";
    const std::string notRegular =
        path + ": is not a regular file (a device, a FIFO or a folder); a manifest names files";
    // Before the file information, which a device or a pipe does not give.
    if (leads_elsewhere(file.handle, path)) return fail(failure, kExitRefused, link);
    if (GetFileType(file.handle) != FILE_TYPE_DISK) return fail(failure, kExitRefused, notRegular);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.handle, &info))
        return fail(failure, kExitIo, path + ": cannot read: " + system_reason(GetLastError()));
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return fail(failure, kExitRefused, link);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return fail(failure, kExitRefused, notRegular);
    const uint64_t size = ((uint64_t)info.nFileSizeHigh << 32) | info.nFileSizeLow;
    if (size > limit)
        return fail(failure, kExitRefused, too_large_message(path, limit));
    return read_handle(file.handle, path, limit, out, failure);
}

}  // namespace sticonv
