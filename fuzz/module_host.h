// A lean in-process host for the fuzz targets that drive the whole module
// through PluginMain: handles as heap blocks of exactly their size (so the
// sanitizers catch any access past them), a document of planes that
// advanceState fills (an open) or hands out (a save) while it checks every
// exchange against the plane order the module must follow, and the file in
// a memfd, handed over as the POSIX platform layer expects (a descriptor).
// Nothing is recorded per exchange, so a run costs little more than the
// module's own work.
#ifndef FUZZ_MODULE_HOST_H
#define FUZZ_MODULE_HOST_H

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "handle_procs.h"
#include "plugin/host_api.h"

namespace module_host {

using Bytes = std::vector<uint8_t>;

inline void require(bool condition, const char* what) {
    if (condition) return;
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
}

// ---- handles ----

struct Block {
    uint8_t* bytes;
    int32_t size;
};

struct HandleCounts {
    int live = 0;  // made and not yet disposed
    int locks = 0;
    int unlocks = 0;
};

inline HandleCounts handles;

inline Handle NewHandle(int32_t size) {
    if (size < 0) return nullptr;
    Block* block = (Block*)malloc(sizeof(Block));
    block->bytes = (uint8_t*)malloc(size > 0 ? (size_t)size : 1);
    block->size = size;
    ++handles.live;
    return (Handle)block;
}

inline void DisposeHandle(Handle h) {
    --handles.live;
    free(((Block*)h)->bytes);
    free(h);
}

inline int32_t GetSize(Handle h) { return ((Block*)h)->size; }

inline char* Lock(Handle h, Boolean) {
    ++handles.locks;
    return (char*)((Block*)h)->bytes;
}

inline void Unlock(Handle) { ++handles.unlocks; }

inline Handle HandleWith(const uint8_t* bytes, size_t size) {
    Handle h = NewHandle((int32_t)size);
    if (size != 0) memcpy(((Block*)h)->bytes, bytes, size);
    return h;
}

inline const Block& BlockOf(Handle h) { return *(const Block*)h; }

// ---- the document and the exchanges ----

struct Host {
    FormatRecord record;
    Str255 message;
    HandleProcs procs;
    bool reading;                 // rows flow into the document (an open)
    int32_t width;                // the document, planeCount planes of width x height
    int32_t height;
    int32_t planeCount;
    Bytes pixels;
    std::vector<int32_t> order;   // the planes the module must ask for, in order
    int32_t exchanges;            // advanceState calls so far
    int32_t failAt;               // the exchange that answers failCode; -1 none
    int16_t failCode;
    int32_t progressCalls;
};

inline Host host;

inline uint8_t* PlaneRow(int32_t plane, int32_t y) {
    return host.pixels.data() + ((size_t)plane * (size_t)host.height + (size_t)y) * (size_t)host.width;
}

inline int32_t ExpectedExchanges() { return (int32_t)host.order.size() * host.height; }

inline int16_t AdvanceState() {
    const FormatRecord& r = host.record;
    int32_t e = host.exchanges++;
    require(e < ExpectedExchanges(), "no exchange after the last row of the last plane");
    int32_t plane = host.order[(size_t)(e / host.height)];
    int32_t y = e % host.height;
    require(r.loPlane == plane && r.hiPlane == plane, "planes are exchanged one at a time, in order");
    require(r.theRect.top == y && r.theRect.bottom == y + 1 && r.theRect.left == 0 && r.theRect.right == host.width,
            "rows are exchanged one at a time, top to bottom, whole");
    require(r.colBytes == 1 && r.rowBytes == host.width && r.planeBytes == 0 && r.data != nullptr,
            "the row buffer is described as one plane of width bytes");
    if (e == host.failAt) return host.failCode;
    uint8_t* row = PlaneRow(plane, y);
    if (host.reading) memcpy(row, r.data, (size_t)host.width);
    else memcpy(r.data, row, (size_t)host.width);
    return noErr;
}

inline void Progress(int32_t done, int32_t total) {
    ++host.progressCalls;
    require(done == host.progressCalls && total == ExpectedExchanges(), "progress counts every exchange");
}

// A fresh record filled as the editor fills it, wired to this host.
inline void ResetHost() {
    memset(&host.record, 0, sizeof host.record);
    memset(host.message, 0, sizeof host.message);
    host.procs = sti_test::MakeHandleProcs(GetSize, Lock, Unlock);
    FormatRecord& r = host.record;
    r.hostSig = 0x3842494D;  // '8BIM'
    r.hostModes = supportsGrayScale | supportsIndexedColor | supportsRGBColor;
    r.transparencyPlane = -1;
    r.transparentIndex = -1;
    r.errorString = &host.message;
    r.advanceState = AdvanceState;
    r.progressProc = Progress;
    r.hostNewHdl = NewHandle;
    r.hostDisposeHdl = DisposeHandle;
    r.handleProcs = &host.procs;
    host.reading = false;
    host.width = host.height = host.planeCount = 0;
    host.order.clear();
    host.exchanges = 0;
    host.failAt = -1;
    host.failCode = 0;
    host.progressCalls = 0;
    handles = HandleCounts();
}

// The document's size and planes; pixels zeroed.
inline void SetDocument(int32_t width, int32_t height, int32_t planeCount) {
    host.width = width;
    host.height = height;
    host.planeCount = planeCount;
    host.pixels.assign((size_t)planeCount * (size_t)width * (size_t)height, 0);
}

inline std::string Message() { return std::string((const char*)host.message + 1, host.message[0]); }

// The message the module leaves with errReportString: cut to 255 characters.
inline void RequireReported(int16_t result, const std::string& message, const char* what) {
    require(result == errReportString, what);
    require(Message() == message.substr(0, 255), "the refusal carries its message");
}

// ---- the file, the environment, the selectors ----

// One memory file for the whole process, emptied before each use.
inline int MemoryFile() {
    static int fd = memfd_create("sti_fuzz", MFD_CLOEXEC);
    require(fd >= 0, "memfd_create");
    return fd;
}

inline void PutFile(const uint8_t* data, size_t size) {
    int fd = MemoryFile();
    require(ftruncate(fd, 0) == 0, "ftruncate");
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd, data + done, size - done, (off_t)done);
        require(n > 0, "pwrite");
        done += (size_t)n;
    }
    require(lseek(fd, 0, SEEK_SET) == 0, "lseek");
    host.record.dataFork = fd;
}

// The memory file once more, open for reading only: every write through it
// fails, as on a file the user may not change.
inline int ReadOnlyMemoryFile() {
    static int fd = open(("/proc/self/fd/" + std::to_string(MemoryFile())).c_str(), O_RDONLY | O_CLOEXEC);
    require(fd >= 0, "the memory file opens for reading");
    return fd;
}

inline Bytes FileBytes() {
    int fd = MemoryFile();
    struct stat info;
    require(fstat(fd, &info) == 0, "fstat");
    Bytes bytes((size_t)info.st_size);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, (off_t)done);
        require(n > 0, "pread");
        done += (size_t)n;
    }
    return bytes;
}

// Set once at start-up. The module appends a line per call to
// sti_plugin.log in $TMPDIR; with a temporary path longer than 228
// characters it skips logging altogether, which keeps every run free of
// file I/O. The directory need not exist. STI_NO_UI stands in for the page
// dialog, which the POSIX build cannot show.
inline void SetUpEnvironment() {
    std::string quiet = "/" + std::string(240, 'q') + "/";
    setenv("TMPDIR", quiet.c_str(), 1);
    setenv("STI_NO_UI", "1", 1);
}

inline int16_t Call(int16_t selector, intptr_t* slot) {
    int16_t result = 1;
    PluginMain(selector, &host.record, slot, &result);
    return result;
}

}  // namespace module_host

#endif
