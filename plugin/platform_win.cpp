// The platform layer on Windows: the host's file handle is a HANDLE.
#include "platform.h"

#include <windows.h>

static HANDLE AsHandle(intptr_t file) { return (HANDLE)file; }

bool PlatformFileSize(intptr_t file, uint64_t* size) {
    LARGE_INTEGER value;
    if (!GetFileSizeEx(AsHandle(file), &value) || value.QuadPart < 0) return false;
    *size = (uint64_t)value.QuadPart;
    return true;
}

bool PlatformSeekStart(intptr_t file) {
    // Position 0 is never confused with INVALID_SET_FILE_POINTER.
    return SetFilePointer(AsHandle(file), 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

bool PlatformRead(intptr_t file, void* buffer, uint32_t want, uint32_t* got) {
    DWORD n = 0;
    BOOL ok = ReadFile(AsHandle(file), buffer, want, &n, nullptr);
    *got = n;
    return ok != FALSE;
}

bool PlatformWrite(intptr_t file, const void* buffer, uint32_t size, uint32_t* written) {
    DWORD n = 0;
    SetLastError(0);
    BOOL ok = WriteFile(AsHandle(file), buffer, size, &n, nullptr);
    *written = n;
    return ok != FALSE;
}

void PlatformLastErrorText(char* buffer, uint32_t capacity) {
    if (capacity == 0) return;
    buffer[0] = '\0';
    const DWORD code = GetLastError();
    if (code == 0) return;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                  buffer, capacity, nullptr);
    // The system's text ends with a line break and often a full stop.
    while (length > 0 && (buffer[length - 1] == '\r' || buffer[length - 1] == '\n' ||
                          buffer[length - 1] == ' ' || buffer[length - 1] == '.'))
        --length;
    buffer[length < capacity ? length : capacity - 1] = '\0';
}

uint32_t PlatformTempPath(char* buffer, uint32_t capacity) { return GetTempPathA(capacity, buffer); }

bool PlatformGetEnv(const char* name, char* buffer, uint32_t capacity) {
    // 0 when absent or empty; the size needed (with the NUL) when the
    // buffer is too small; else the length without the NUL.
    DWORD length = GetEnvironmentVariableA(name, buffer, capacity);
    return length != 0 && length < capacity;
}

void PlatformAppendToFile(const char* path, const char* bytes, uint32_t size, uint64_t truncateAbove) {
    // The reparse point itself is opened, never what it points to, and is
    // left unwritten, as is a file with more than one link: a link planted
    // under the log's name in the shared temporary directory can neither
    // redirect the log nor truncate another file.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION about;
    if (!GetFileInformationByHandle(file, &about) || (about.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        about.nNumberOfLinks != 1) {
        CloseHandle(file);
        return;
    }
    LARGE_INTEGER length;
    if (GetFileSizeEx(file, &length) && (uint64_t)length.QuadPart > truncateAbove) {
        SetFilePointer(file, 0, nullptr, FILE_BEGIN);
        SetEndOfFile(file);
    }
    // Offsets of all ones write at the end of the file as one step, so lines
    // from several processes never overwrite each other.
    OVERLAPPED atEnd = {};
    atEnd.Offset = 0xFFFFFFFF;
    atEnd.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    WriteFile(file, bytes, size, &written, &atEnd);
    CloseHandle(file);
}
