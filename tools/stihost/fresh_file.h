// Files written beside their final name and moved over it once complete, so
// that a failed write keeps what was there before.
#ifndef STIHOST_FRESH_FILE_H
#define STIHOST_FRESH_FILE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// A file made new beside the output: its name, and its descriptor (POSIX)
// or HANDLE (Windows), opened for reading and writing.
struct FreshFile {
    std::string path;
    intptr_t handle = -1;
};

// Creates a new, empty file in the folder of `target`, named `target`
// followed by ".partial-" and six random characters. The name is created
// exclusively (O_CREAT | O_EXCL | O_NOFOLLOW; CREATE_NEW on Windows): a
// file, link or pipe that already holds a name is never opened, followed
// or waited on; another name is drawn instead. On failure *error is the
// system's reason, for the caller to put after the output's name.
bool CreateFreshBeside(const std::string& target, FreshFile* file, std::string* error);

// The calls below answer 0, or the system's code for what failed (errno,
// or GetLastError on Windows), so that a caller can remove the new file
// before building any message (which allocates, and may throw).

// Writes all `size` bytes at the file's position.
int WriteFresh(FreshFile* file, const void* bytes, size_t size);

// Closes the file's descriptor or handle.
int CloseFresh(FreshFile* file);

// Moves `from` over `to`, replacing it in one step.
int MoveOver(const std::string& from, const std::string& to);

// The system's text for such a code, and for the last failure.
std::string SystemErrorText(int code);
std::string LastSystemError();

#endif
