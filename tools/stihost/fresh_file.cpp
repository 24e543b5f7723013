#include "fresh_file.h"
#include "../temporary_name.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Tries enough names that only a folder refusing every new file fails.
const int kNameTries = 100;

// Taking 1 from sizeof leaves out the terminating zero, so the index runs over 36 characters and
// six of them give about 2.2 billion names.
std::string RandomSuffix(std::random_device& source) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kLetters[source() % (sizeof(kLetters) - 1)];
    return suffix;
}

#ifdef _WIN32
// CREATE_NEW fails on any existing name, a reparse point included.
bool CreateNew(const std::string& path, intptr_t* handle, bool* taken) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Read at once, before another system call can replace the code.
    const DWORD why = GetLastError();
    *taken = file == INVALID_HANDLE_VALUE && (why == ERROR_FILE_EXISTS || why == ERROR_ALREADY_EXISTS);
    *handle = (intptr_t)file;
    return file != INVALID_HANDLE_VALUE;
}
#else
bool CreateNew(const std::string& path, intptr_t* handle, bool* taken) {
    // O_CLOEXEC keeps the descriptor out of programs started later, and the umask narrows mode
    // 0666.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    *taken = fd < 0 && errno == EEXIST;
    *handle = fd;
    return fd >= 0;
}
#endif

}  // namespace

namespace {

int LastCode() {
#ifdef _WIN32
    return (int)GetLastError();
#else
    return errno;
#endif
}

}  // namespace

std::string SystemErrorText(int code) {
#ifdef _WIN32
    char text[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, (DWORD)code, 0,
                                  text, sizeof(text), nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.')) --length;
    if (length == 0) return "system error " + std::to_string(code);
    return std::string(text, length);
#else
    return strerror(code);
#endif
}

std::string LastSystemError() { return SystemErrorText(LastCode()); }

bool CreateFreshBeside(const std::string& target, FreshFile* file, std::string* error) {
    std::random_device source;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        // The name is whole before the file exists: nothing that allocates
        // (and may throw) runs between creating the file and returning it.
        file->path = TemporaryBase(target, 15) + ".partial-" + RandomSuffix(source);
        bool taken = false;
        if (CreateNew(file->path, &file->handle, &taken)) return true;
        if (!taken) {
            file->path.clear();
            *error = LastSystemError();
            return false;
        }
    }
    file->path.clear();
    *error = "every new name tried beside it was taken";
    return false;
}

int WriteFresh(FreshFile* file, const void* bytes, size_t size) {
    const char* at = (const char*)bytes;
    while (size > 0) {
        // Pieces of at most 1 GiB fit the 32-bit count WriteFile takes: 2.5 GiB goes out as 1, 1
        // and 0.5 GiB when each call writes its whole piece.
        const uint32_t piece = size > (1u << 30) ? (1u << 30) : (uint32_t)size;
#ifdef _WIN32
        DWORD written = 0;
        if (!WriteFile((HANDLE)file->handle, at, piece, &written, nullptr)) return LastCode();
        if (written == 0) return ERROR_WRITE_FAULT;
#else
        const ssize_t written = write((int)file->handle, at, piece);
        // Interrupted before a byte was written, so at and size still describe the same piece.
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return LastCode();
        // Without this, a write that makes no progress would loop forever.
        if (written == 0) return EIO;
#endif
        at += written;
        size -= (size_t)written;
    }
    return 0;
}

int CloseFresh(FreshFile* file) {
    if (file->handle == -1) return 0;
#ifdef _WIN32
    const bool closed = CloseHandle((HANDLE)file->handle) != 0;
#else
    const bool closed = close((int)file->handle) == 0;
#endif
    // Forgotten even when closing failed, so that a second call answers 0 and cannot close a
    // descriptor number since given to another file.
    file->handle = -1;
    return closed ? 0 : LastCode();
}

int MoveOver(const std::string& from, const std::string& to) {
#ifdef _WIN32
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0 ? 0 : LastCode();
#else
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : LastCode();
#endif
}
