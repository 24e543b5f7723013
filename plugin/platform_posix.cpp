// The platform layer on POSIX systems: the host's file handle is a file
// descriptor, the temporary directory is $TMPDIR or /tmp/.
#include "platform.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

bool PlatformFileSize(intptr_t file, uint64_t* size) {
    struct stat info;
    if (fstat((int)file, &info) != 0 || info.st_size < 0) return false;
    *size = (uint64_t)info.st_size;
    return true;
}

bool PlatformSeekStart(intptr_t file) { return lseek((int)file, 0, SEEK_SET) == 0; }

bool PlatformRead(intptr_t file, void* buffer, uint32_t want, uint32_t* got) {
    // Like ReadFile on a disk file: keep reading until the request is met
    // or the file ends.
    uint32_t total = 0;
    while (total < want) {
        ssize_t n = read((int)file, (char*)buffer + total, want - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *got = total;
            return false;
        }
        if (n == 0) break;
        total += (uint32_t)n;
    }
    *got = total;
    return true;
}

bool PlatformWrite(intptr_t file, const void* buffer, uint32_t size, uint32_t* written) {
    uint32_t total = 0;
    errno = 0;
    while (total < size) {
        ssize_t n = write((int)file, (const char*)buffer + total, size - total);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *written = total;
            return false;
        }
        total += (uint32_t)n;
    }
    *written = total;
    return true;
}

void PlatformLastErrorText(char* buffer, uint32_t capacity) {
    if (capacity == 0) return;
    buffer[0] = '\0';
    if (errno == 0) return;
    const char* text = strerror(errno);
    size_t length = strlen(text);
    if (length >= capacity) length = capacity - 1;
    memcpy(buffer, text, length);
    buffer[length] = '\0';
}

uint32_t PlatformTempPath(char* buffer, uint32_t capacity) {
    const char* directory = getenv("TMPDIR");
    if (directory == nullptr || directory[0] == '\0') directory = "/tmp/";
    size_t length = strlen(directory);
    bool addSeparator = directory[length - 1] != '/';
    // Like GetTempPathA: the length with the separator, and the size needed
    // (with the NUL) when the buffer is too small.
    size_t full = length + (addSeparator ? 1 : 0);
    if (full + 1 > capacity) return full + 1 > UINT32_MAX ? UINT32_MAX : (uint32_t)(full + 1);
    memcpy(buffer, directory, length);
    if (addSeparator) buffer[length] = '/';
    buffer[full] = '\0';
    return (uint32_t)full;
}

bool PlatformGetEnv(const char* name, char* buffer, uint32_t capacity) {
    const char* value = getenv(name);
    if (value == nullptr || value[0] == '\0') return false;
    size_t length = strlen(value);
    if (length + 1 > capacity) return false;
    memcpy(buffer, value, length + 1);
    return true;
}

// The temporary directory is shared by every user: a link or pipe planted
// under the log's name must not make the module write (or block) elsewhere.
// Only a regular file of our own with one link, reached without following
// a link, is written: a hard link planted under the log's name (to a file
// the user owns elsewhere) is neither appended to nor truncated.
void PlatformAppendToFile(const char* path, const char* bytes, uint32_t size, uint64_t truncateAbove) {
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() || info.st_nlink != 1) {
        close(fd);
        return;
    }
    if ((uint64_t)info.st_size > truncateAbove) {
        if (ftruncate(fd, 0) != 0) {
            // Still append: a long log is better than a lost line.
        }
    }
    uint32_t written = 0;
    PlatformWrite(fd, bytes, size, &written);
    close(fd);
}
