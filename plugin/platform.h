// The thin operating-system layer under the glue: Win32 in platform_win.cpp,
// POSIX in platform_posix.cpp. On POSIX the host's file handle is a file
// descriptor and the temporary directory is $TMPDIR or /tmp/.
#ifndef PLUGIN_PLATFORM_H
#define PLUGIN_PLATFORM_H

#include <stdint.h>

// Size of the file behind the host's handle; false when it cannot be read.
bool PlatformFileSize(intptr_t file, uint64_t* size);

// Moves the file position to the start; false on failure.
bool PlatformSeekStart(intptr_t file);

// Reads up to `want` bytes at the current position. False on an error;
// *got is 0 at the end of the file.
bool PlatformRead(intptr_t file, void* buffer, uint32_t want, uint32_t* got);

// Writes up to `size` bytes at the current position. False on an error;
// *written tells how many bytes the system took.
bool PlatformWrite(intptr_t file, const void* buffer, uint32_t size, uint32_t* written);

// The system's own words for why the last file call on this thread failed
// (errno, GetLastError), NUL-terminated and cut to `capacity`; empty when
// the system gives no reason. Call it right after the failing call.
void PlatformLastErrorText(char* buffer, uint32_t capacity);

// The temporary directory with its trailing separator, NUL-terminated, as
// GetTempPathA gives it: the result is the path's length, 0 on failure, and
// larger than `capacity` when the buffer is too small.
uint32_t PlatformTempPath(char* buffer, uint32_t capacity);

// Copies an environment variable's value into `buffer`. False when it is
// absent, empty, or does not fit with its NUL into `capacity` bytes.
bool PlatformGetEnv(const char* name, char* buffer, uint32_t capacity);

// Opens `path` for appending (created when missing, shared for reading and
// writing), empties it first when it is larger than `truncateAbove` bytes,
// writes `size` bytes at its end in one write and closes it. Silent.
void PlatformAppendToFile(const char* path, const char* bytes, uint32_t size, uint64_t truncateAbove);

#endif
