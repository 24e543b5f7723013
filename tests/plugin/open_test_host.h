// A tiny in-process host for the open tests: counted handles, a recording
// advanceState and progress, files opened as the platform layer expects,
// environment variables and a private log directory.
#ifndef TESTS_PLUGIN_OPEN_TEST_HOST_H
#define TESTS_PLUGIN_OPEN_TEST_HOST_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "plugin/host_api.h"

namespace open_test {

// Host memory block: size, bytes and lock bookkeeping.
struct TestBlock {
    int32_t size;
    int locked;
    std::vector<uint8_t> bytes;
};

struct HandleCounters {
    int created = 0;
    int disposed = 0;
    int locks = 0;
    int unlocks = 0;
    int sizeQueries = 0;
    int32_t lastRequest = -1;  // size of the last hostNewHdl call
    bool failNew = false;
    bool failLock = false;
};

inline HandleCounters handleCounters;

inline TestBlock* Block(Handle h) { return (TestBlock*)h; }

inline Handle NewHandle(int32_t size) {
    handleCounters.lastRequest = size;
    if (handleCounters.failNew || size < 0) return nullptr;
    ++handleCounters.created;
    TestBlock* block = new TestBlock{size, 0, std::vector<uint8_t>((size_t)size, 0xCD)};
    return (Handle)block;
}

inline void DisposeHandle(Handle h) {
    ++handleCounters.disposed;
    delete Block(h);
}

inline int32_t GetSize(Handle h) {
    ++handleCounters.sizeQueries;
    return Block(h)->size;
}

inline char* Lock(Handle h, bool) {
    ++handleCounters.locks;
    if (handleCounters.failLock) return nullptr;
    ++Block(h)->locked;
    return (char*)Block(h)->bytes.data();
}

inline void Unlock(Handle h) {
    ++handleCounters.unlocks;
    --Block(h)->locked;
}

inline HandleProcs handleProcs = {GetSize, Lock, Unlock};

// A handle holding exactly `bytes`.
inline Handle HandleWith(const std::vector<uint8_t>& bytes) {
    Handle h = NewHandle((int32_t)bytes.size());
    Block(h)->bytes = bytes;
    return h;
}

// One exchange seen by advanceState.
struct Exchange {
    int16_t loPlane, hiPlane;
    HostRect rect;
    std::vector<uint8_t> row;
};

struct Exchanges {
    FormatRecord* record = nullptr;
    std::vector<Exchange> seen;
    std::vector<std::pair<int32_t, int32_t>> progress;
    int failAt = -1;            // exchange number that answers failCode
    int16_t failCode = -1;
};

inline Exchanges exchanges;

inline int16_t AdvanceState() {
    FormatRecord* r = exchanges.record;
    Exchange e{r->loPlane, r->hiPlane, r->theRect, {}};
    const uint8_t* data = (const uint8_t*)r->data;
    if (data != nullptr && r->rowBytes > 0) e.row.assign(data, data + r->rowBytes);
    exchanges.seen.push_back(e);
    return (int)exchanges.seen.size() - 1 == exchanges.failAt ? exchanges.failCode : (int16_t)0;
}

inline void Progress(int32_t done, int32_t total) { exchanges.progress.push_back({done, total}); }

// A fresh record wired to the test host; errorString points at `message`.
struct TestRecord {
    FormatRecord record;
    unsigned char message[256];

    TestRecord() {
        memset(&record, 0, sizeof record);
        memset(message, 0, sizeof message);
        record.hostSig = 0x38425053;
        record.transparencyPlane = -1;
        record.errorString = message;
        record.advanceState = AdvanceState;
        record.progressProc = Progress;
        record.hostNewHdl = NewHandle;
        record.hostDisposeHdl = DisposeHandle;
        record.handleProcs = &handleProcs;
        handleCounters = HandleCounters();
        exchanges = Exchanges();
        exchanges.record = &record;
    }
    ~TestRecord() {
        if (record.revertInfo != nullptr) delete Block(record.revertInfo);
    }
    std::string Message() const { return std::string((const char*)message + 1, message[0]); }
};

// The platform's name for a path of ours (Wine maps the Unix root to Z:).
inline std::string NativePath(std::string path) {
#ifdef _WIN32
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
#endif
    return path;
}

inline bool SaveFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(NativePath(path).c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

inline std::string ReadText(const std::string& path) {
    std::string text;
    FILE* f = fopen(NativePath(path).c_str(), "rb");
    if (f == nullptr) return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    fclose(f);
    return text;
}

// Opens a file the way the host hands it over: a HANDLE on Windows, a file
// descriptor elsewhere. -1 on failure.
inline intptr_t OpenHostFile(const std::string& path) {
#ifdef _WIN32
    HANDLE h = CreateFileA(NativePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? -1 : (intptr_t)h;
#else
    return open(path.c_str(), O_RDONLY);
#endif
}

inline void CloseHostFile(intptr_t file) {
#ifdef _WIN32
    CloseHandle((HANDLE)file);
#else
    close((int)file);
#endif
}

// Sets an environment variable for the module; null removes it.
inline void SetEnv(const char* name, const char* value) {
#ifdef _WIN32
    SetEnvironmentVariableA(name, value);
#else
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
#endif
}

// A private directory for this process's files and log, made the temporary
// directory so the module's log lands there.
inline std::string PrivateDirectory() {
#ifdef _WIN32
    unsigned long id = GetCurrentProcessId();
#else
    unsigned long id = (unsigned long)getpid();
#endif
    std::string dir = std::string(STI_TEST_WORK_DIR) + "/open_" + std::to_string(id);
#ifdef _WIN32
    CreateDirectoryA(NativePath(dir).c_str(), nullptr);
    SetEnvironmentVariableA("TMP", (NativePath(dir) + "\\").c_str());
    SetEnvironmentVariableA("TEMP", (NativePath(dir) + "\\").c_str());
#else
    mkdir(dir.c_str(), 0755);
    setenv("TMPDIR", (dir + "/").c_str(), 1);
#endif
    return dir;
}

// Runs ReadPrepare and ReadStart on the file at `path` through the entry
// point; on success the State stays in *slot for ReadContinue.
inline int16_t StartRead(TestRecord& t, const std::string& path, intptr_t* slot) {
    intptr_t file = OpenHostFile(path);
    if (file == -1) return 1;
    t.record.dataFork = file;
    int16_t result = 0;
    PluginMain(selectorReadPrepare, &t.record, slot, &result);
    if (result == 0) PluginMain(selectorReadStart, &t.record, slot, &result);
    CloseHostFile(file);
    t.record.dataFork = 0;
    return result;
}

// The log's text so far, and a way to start it afresh.
inline std::string LogText(const std::string& dir) { return ReadText(dir + "/sti_plugin.log"); }
inline void ClearLog(const std::string& dir) { remove(NativePath(dir + "/sti_plugin.log").c_str()); }

}  // namespace open_test

#endif
