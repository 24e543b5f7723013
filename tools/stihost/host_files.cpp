// Files: the one behind the record's dataFork, and whole files read and
// written by the host program.
#include "host.h"

#include "fresh_file.h"

#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#endif

// Opens and closes the one file the module reaches through record.dataFork, and separately reads
// and writes whole files through stdio. Each open method closes the previous file first and sets
// dataFork and fileOpen_ only on success, so after a failure the fork holds NoFile().
// ReadFileBytes and WriteFileBytes touch no Host state.
bool Host::OpenInput(const std::string& path, std::string* error) {
    CloseFile();
#ifdef _WIN32
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = "cannot open " + path;
        return false;
    }
    record.dataFork = (intptr_t)file;
#else
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open " + path + ": " + strerror(errno);
        return false;
    }
    record.dataFork = fd;
#endif
    fileOpen_ = true;
    return true;
}

bool Host::OpenOutput(const std::string& path, std::string* error) {
    CloseFile();
#ifdef _WIN32
    // Share mode 0 keeps other opens of the file out until CloseFile; the input above still lets
    // others read.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = "cannot create " + path;
        return false;
    }
    record.dataFork = (intptr_t)file;
#else
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot create " + path + ": " + strerror(errno);
        return false;
    }
    record.dataFork = fd;
#endif
    fileOpen_ = true;
    return true;
}

bool Host::OpenFreshOutput(const std::string& target, std::string* partial, std::string* error) {
    CloseFile();
    FreshFile file;
    std::string why;
    if (!CreateFreshBeside(target, &file, &why)) {
        *error = "cannot create " + target + ": " + why;
        return false;
    }
    record.dataFork = file.handle;
    partial->swap(file.path);  // no allocation once the file exists
    fileOpen_ = true;
    return true;
}

void Host::CloseFile() {
    // fileOpen_ decides, not the value in dataFork, so a second call closes nothing and a fork
    // value this Host did not open is not closed.
    if (fileOpen_) {
#ifdef _WIN32
        CloseHandle((HANDLE)record.dataFork);
#else
        close((int)record.dataFork);
#endif
    }
    fileOpen_ = false;
    record.dataFork = NoFile();
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot open " + path;
        return false;
    }
    bytes->clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart and
    // has to be asked before fclose. After an error, bytes holds what was read so far.
    bool ok = ferror(file) == 0;
    fclose(file);
    if (!ok) *error = "cannot read " + path;
    return ok;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = "cannot create " + path;
        return false;
    }
    // An empty vector may have a null data pointer, so fwrite is skipped; the file is still
    // created or emptied.
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose flushes the buffer, so a full disk may show only here. It stands first in the
    // condition so that it also runs after a failed write.
    ok = (fclose(file) == 0) && ok;
    if (!ok) *error = "cannot write " + path;
    return ok;
}
