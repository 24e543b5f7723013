// A small in-process host for the open and save tests: counted handles with
// switches that make them fail, a document of planes that advanceState fills
// (an open) or hands out row by row (a save), a record of every exchange and
// progress call, files handed over as the platform layer expects,
// environment variables, and a private directory that holds the module's log.
#ifndef TESTS_PLUGIN_FAKE_HOST_H
#define TESTS_PLUGIN_FAKE_HOST_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "plugin/host_api.h"

namespace fake_host {

using Bytes = std::vector<uint8_t>;

// ---- handles ----

// Host memory block: its bytes and how often it is locked right now.
struct HostBlock {
    Bytes bytes;
    int locked = 0;
};

struct HandleCounters {
    int created = 0;
    int disposed = 0;
    int locks = 0;
    int unlocks = 0;
    int32_t lastRequest = -1;  // size of the last hostNewHdl call
    bool failNew = false;
    bool failLock = false;
};

inline HandleCounters handleCounters;

inline HostBlock* Block(Handle h) { return (HostBlock*)h; }

inline Handle NewHandle(int32_t size) {
    handleCounters.lastRequest = size;
    if (handleCounters.failNew || size < 0) return nullptr;
    ++handleCounters.created;
    return (Handle) new HostBlock{Bytes((size_t)size, 0xCD)};
}

inline void DisposeHandle(Handle h) {
    ++handleCounters.disposed;
    delete Block(h);
}

inline int32_t GetSize(Handle h) { return (int32_t)Block(h)->bytes.size(); }

inline OSErr SetSize(Handle h, int32_t size) {
    if (size < 0) return memFullErr;
    Block(h)->bytes.resize((size_t)size);
    return noErr;
}

inline char* Lock(Handle h, Boolean) {
    ++handleCounters.locks;
    if (handleCounters.failLock) return nullptr;
    ++Block(h)->locked;
    return (char*)Block(h)->bytes.data();
}

inline void Unlock(Handle h) {
    ++handleCounters.unlocks;
    --Block(h)->locked;
}

inline void RecoverSpace(int32_t) {}

// The suite as the editor fills it: version 1 and all eight procedures.
inline HandleProcs EditorHandleProcs() {
    HandleProcs procs = {};
    procs.handleProcsVersion = 1;
    procs.numHandleProcs = 8;
    procs.newProc = NewHandle;
    procs.disposeProc = DisposeHandle;
    procs.getSizeProc = GetSize;
    procs.setSizeProc = SetSize;
    procs.lockProc = Lock;
    procs.unlockProc = Unlock;
    procs.recoverSpaceProc = RecoverSpace;
    procs.disposeRegularHandleProc = DisposeHandle;
    return procs;
}

inline HandleProcs handleProcs = EditorHandleProcs();

// A handle holding exactly `bytes`.
inline Handle HandleWith(const Bytes& bytes) {
    Handle h = NewHandle((int32_t)bytes.size());
    Block(h)->bytes = bytes;
    return h;
}

// ---- the document and the exchanges ----

// The document the host holds: one byte per pixel per plane.
struct Document {
    int16_t mode = plugInModeRGBColor;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Bytes> planes;

    Document() = default;
    Document(int16_t m, int32_t w, int32_t h, int planeCount, uint8_t fill = 0)
        : mode(m), width(w), height(h), planes((size_t)planeCount, Bytes((size_t)w * (size_t)h, fill)) {}
    uint8_t& At(int plane, int x, int y) { return planes[(size_t)plane][(size_t)y * (size_t)width + (size_t)x]; }
    // Sets R, G and B.
    void SetColour(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        At(0, x, y) = r;
        At(1, x, y) = g;
        At(2, x, y) = b;
    }
};

// One exchange seen by advanceState. `row` holds the row's bytes after it:
// what the module sent, or what the host handed it (empty when it failed).
struct Exchange {
    int16_t loPlane, hiPlane;
    Rect rect;
    int32_t rowBytes;
    int16_t colBytes;
    int32_t planeBytes;
    Bytes row;
};

struct HostState {
    FormatRecord* record = nullptr;
    Document* document = nullptr;  // none: rows are only recorded
    bool reading = false;          // rows flow into the document (an open)
    std::vector<Exchange> exchanges;
    std::vector<std::pair<int32_t, int32_t>> progress;
    int failAt = -1;  // exchange number that answers failCode
    int16_t failCode = -1;
};

inline HostState host;

// Moves the exchanged row between the record's buffer and the document.
inline int16_t MoveRow(const FormatRecord& r) {
    Document* d = host.document;
    int plane = r.loPlane;
    if (d == nullptr || r.data == nullptr || r.theRect.top < 0 || r.theRect.top >= d->height) return 0;
    if (host.reading && plane >= (int)d->planes.size())
        d->planes.resize((size_t)plane + 1, Bytes((size_t)d->width * d->height));
    if (plane >= (int)d->planes.size()) return -1;
    uint8_t* rowStart = d->planes[(size_t)plane].data() + (size_t)r.theRect.top * (size_t)d->width;
    if (host.reading) memcpy(rowStart, r.data, (size_t)d->width);
    else memcpy(r.data, rowStart, (size_t)d->width);
    return 0;
}

inline int16_t AdvanceState() {
    const FormatRecord& r = *host.record;
    Exchange e{r.loPlane, r.hiPlane, r.theRect, r.rowBytes, r.colBytes, r.planeBytes, {}};
    bool fail = (int)host.exchanges.size() == host.failAt;
    int16_t result = fail ? host.failCode : MoveRow(r);
    const uint8_t* data = (const uint8_t*)r.data;
    if (!fail && data != nullptr && r.rowBytes > 0) e.row.assign(data, data + r.rowBytes);
    host.exchanges.push_back(e);
    return result;
}

inline void Progress(int32_t done, int32_t total) { host.progress.push_back({done, total}); }

// A fresh record filled as the editor fills it and wired to the host,
// which starts afresh with it (counters, exchanges, document, the handle
// suite); errorString points at `message`. The revert handle it holds is
// the host's and goes with it.
struct TestRecord {
    FormatRecord record;
    Str255 message;

    TestRecord() {
        memset(&record, 0, sizeof record);
        memset(message, 0, sizeof message);
        record.hostSig = 0x3842494D;  // '8BIM'
        record.hostModes = supportsGrayScale | supportsIndexedColor | supportsRGBColor;
        record.transparencyPlane = -1;
        record.transparentIndex = -1;
        record.errorString = &message;
        record.advanceState = AdvanceState;
        record.progressProc = Progress;
        record.hostNewHdl = NewHandle;
        record.hostDisposeHdl = DisposeHandle;
        record.handleProcs = &handleProcs;
        handleCounters = HandleCounters();
        handleProcs = EditorHandleProcs();
        host = HostState();
        host.record = &record;
    }
    TestRecord(const TestRecord&) = delete;
    TestRecord& operator=(const TestRecord&) = delete;
    ~TestRecord() {
        if (record.revertInfo != nullptr) delete Block(record.revertInfo);
        if (host.record == &record) host = HostState();
    }
    std::string Message() const { return std::string((const char*)message + 1, message[0]); }

    // Describes `document` as the document to save.
    void Describe(Document& document, int16_t planes, int32_t transparencyPlane) {
        record.imageMode = document.mode;
        record.imageSize.h = (int16_t)document.width;
        record.imageSize.v = (int16_t)document.height;
        record.depth = 8;
        record.planes = planes;
        record.transparencyPlane = transparencyPlane;
        host.document = &document;
        host.reading = false;
    }
};

// ---- files, environment and log ----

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

inline Bytes ReadBytes(const std::string& path) {
    Bytes bytes;
    FILE* f = fopen(NativePath(path).c_str(), "rb");
    if (f == nullptr) return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
}

inline bool WriteBytes(const std::string& path, const Bytes& bytes) {
    FILE* f = fopen(NativePath(path).c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

// Opens a file the way the host hands it over: a HANDLE on Windows, a file
// descriptor elsewhere; created empty when `forWriting`. -1 on failure.
inline intptr_t OpenHostFile(const std::string& path, bool forWriting = false) {
#ifdef _WIN32
    HANDLE h = forWriting ? CreateFileA(NativePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                          : CreateFileA(NativePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? -1 : (intptr_t)h;
#else
    return forWriting ? open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644) : open(path.c_str(), O_RDONLY);
#endif
}

inline void CloseHostFile(intptr_t file) {
#ifdef _WIN32
    CloseHandle((HANDLE)file);
#else
    close((int)file);
#endif
}

// Sets an environment variable for the module; null removes it. (The host
// program has its own copy; these tests do not link it.)
inline void SetEnv(const char* name, const char* value) {
#ifdef _WIN32
    SetEnvironmentVariableA(name, value);
#else
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
#endif
}

// This process's directory for files and the log, made (again) the
// temporary directory so that the module's log lands there.
inline std::string PrivateDirectory() {
#ifdef _WIN32
    unsigned long id = GetCurrentProcessId();
#else
    unsigned long id = (unsigned long)getpid();
#endif
    std::string dir = std::string(STI_TEST_WORK_DIR) + "/fake_host_" + std::to_string(id);
#ifdef _WIN32
    CreateDirectoryA(NativePath(dir).c_str(), nullptr);
    SetEnv("TMP", (NativePath(dir) + "\\").c_str());
    SetEnv("TEMP", (NativePath(dir) + "\\").c_str());
#else
    mkdir(dir.c_str(), 0755);
    SetEnv("TMPDIR", (dir + "/").c_str());
#endif
    return dir;
}

// The log's text so far, and a way to start it afresh.
inline std::string LogText(const std::string& dir) {
    Bytes b = ReadBytes(dir + "/sti_plugin.log");
    return std::string(b.begin(), b.end());
}
inline void ClearLog(const std::string& dir) { remove(NativePath(dir + "/sti_plugin.log").c_str()); }

// ---- opening and saving through the entry point ----

// Runs ReadPrepare and ReadStart on the file at `path`; on success the State
// stays in *slot for ReadContinue.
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

// Runs the whole open of `path` (page from STI_PAGE when set with STI_NO_UI);
// the document receives the planes and the record keeps the revert handle.
inline int16_t Open(TestRecord& t, const std::string& path, Document& document) {
    document = Document();
    host.document = &document;
    host.reading = true;
    intptr_t slot = 0;
    int16_t result = StartRead(t, path, &slot);
    if (result == 0) {
        document.mode = t.record.imageMode;
        document.width = t.record.imageSize.h;
        document.height = t.record.imageSize.v;
        PluginMain(selectorReadContinue, &t.record, &slot, &result);
    }
    if (result == 0) PluginMain(selectorReadFinish, &t.record, &slot, &result);
    host.reading = false;
    return result;
}

// Runs the whole save of the described document into `path`, with the
// data slot as the host holds it.
inline int16_t Save(TestRecord& t, const std::string& path, intptr_t* slot) {
    intptr_t file = OpenHostFile(path, true);
    if (file == -1) return 1;
    t.record.dataFork = file;
    int16_t result = 0;
    const int16_t steps[] = {selectorWritePrepare, selectorWriteStart, selectorWriteContinue, selectorWriteFinish};
    for (int16_t selector : steps) {
        PluginMain(selector, &t.record, slot, &result);
        if (result != 0) break;
    }
    CloseHostFile(file);
    t.record.dataFork = 0;
    return result;
}

// Runs the whole save of the described document into `path` from an empty
// data slot.
inline int16_t Save(TestRecord& t, const std::string& path) {
    intptr_t slot = 0;
    return Save(t, path, &slot);
}

}  // namespace fake_host

#endif
