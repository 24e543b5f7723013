/*
 * Plays the image editor for a file-format module: it loads the module, calls PluginMain one
 * selector at a time and answers the procedures the module calls back. RunOpen and RunSave each
 * run a fixed selector sequence over one shared FormatRecord. The module puts a rectangle and a
 * buffer in that record, and AdvanceState copies samples between the buffer and the document. The
 * callbacks find their Host through g_activeHost, which CallWith sets for the length of a call.
 * Load must succeed first, or Call answers errPlugInHostInsufficient.
 */
#include "host.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#endif

// advanceState and the other host procedures take no context, so the host
// program keeps the Host whose Call is running.
static Host* g_activeHost = nullptr;

// The host procedures run inside the module: nothing may unwind through it.
// A failure to allocate is answered with `onFailure` and raised again once
// the module has returned (Host::CallWith).
template <typename Result, typename Body>
static Result Guarded(Result onFailure, Body body) {
    try {
        return body();
    } catch (const std::exception&) {
        // Only a flag is kept here, since the exception must end before control goes back into the
        // module. Any std::exception counts as lack of memory, a std::length_error from a vector
        // included.
        if (g_activeHost) g_activeHost->hostOutOfMemory = true;
        return onFailure;
    }
}

static int16_t AdvanceStateProc() {
    // Outside a running call there is no Host to serve, so each procedure answers with its own
    // failure value or does nothing.
    if (g_activeHost == nullptr) return hostBadExchange;
    return Guarded<int16_t>(memFullErr, [] { return g_activeHost->AdvanceState(); });
}
static void ProgressProc(int32_t done, int32_t total) {
    if (g_activeHost == nullptr) return;
    Guarded<int>(0, [&] {
        g_activeHost->Progress(done, total);
        return 0;
    });
}
static Handle NewHandleProc(int32_t size) {
    if (g_activeHost == nullptr) return nullptr;
    return Guarded<Handle>(nullptr, [&] { return g_activeHost->NewHandle(size); });
}
// This procedure and the size and lock ones below go without Guarded: they search handles_ and use
// free or realloc, which report failure by their result and do not throw.
static void DisposeHandleProc(Handle handle) {
    if (g_activeHost) g_activeHost->DisposeHandle(handle);
}
static int32_t GetSizeProc(Handle handle) { return g_activeHost ? g_activeHost->HandleSize(handle) : 0; }
static OSErr SetSizeProc(Handle handle, int32_t size) {
    return g_activeHost ? g_activeHost->SetHandleSize(handle, size) : (OSErr)memFullErr;
}
static char* LockProc(Handle handle, Boolean) { return g_activeHost ? g_activeHost->LockHandle(handle) : nullptr; }
static void UnlockProc(Handle handle) {
    if (g_activeHost) g_activeHost->UnlockHandle(handle);
}
// Does nothing: handles come from the C heap, which has no space set aside to recover.
static void RecoverSpaceProc(int32_t) {}

// ---- Document ----

bool Document::Reset(int16_t newMode, int16_t newDepth, int16_t newPlanes, int32_t newWidth, int32_t newHeight) {
    // Everything is checked before a field changes, so a refused shape leaves the document as it
    // was. A width, height or plane count of 0 is accepted and gives no pixels.
    if (newWidth < 0 || newHeight < 0 || newPlanes < 0 || (newDepth != 8 && newDepth != 16)) return false;
    uint64_t bytes = (uint64_t)newWidth * (uint64_t)newHeight * (uint64_t)newPlanes * (newDepth == 16 ? 2u : 1u);
    if (bytes > ((uint64_t)1 << 32)) return false;
    mode = newMode;
    depth = newDepth;
    planes = newPlanes;
    width = newWidth;
    height = newHeight;
    pixels.assign((size_t)bytes, 0);
    return true;
}

uint8_t* Document::Sample(int plane, int32_t row, int32_t column) {
    // In a document 10 wide and 5 high, plane 1, row 2, column 3 is sample (1 * 5 + 2) * 10 + 3 =
    // 73, which is byte 73 at depth 8 and byte 146 at depth 16. Nothing is range-checked here;
    // Exchange checks the rectangle and planes before it calls.
    size_t sample = ((size_t)plane * (size_t)height + (size_t)row) * (size_t)width + (size_t)column;
    return pixels.data() + sample * (size_t)BytesPerSample();
}

std::vector<uint8_t> Document::Interleaved() const {
    std::vector<uint8_t> out((size_t)width * height * planes);
    size_t planeSamples = (size_t)width * height;
    int step = BytesPerSample();
    for (int p = 0; p < planes; ++p) {
        for (size_t i = 0; i < planeSamples; ++i) {
            // 16-bit samples keep their high byte.
            const uint8_t* sample = pixels.data() + ((size_t)p * planeSamples + i) * step;
            // The second byte of a 16-bit sample is the high one: 0x34 0x12 is read as 0x1234 and
            // gives 0x12.
            out[i * planes + p] = step == 2 ? (uint8_t)((sample[0] | (sample[1] << 8)) >> 8) : sample[0];
        }
    }
    return out;
}

bool Document::FromInterleaved(int16_t newMode, int32_t newWidth, int32_t newHeight, int channels,
                               const uint8_t* samples) {
    // Reset gives pixels its full size, which the indexed writes below depend on. Two RGB pixels
    // R0 G0 B0 R1 G1 B1 end up stored as R0 R1 G0 G1 B0 B1.
    if (!Reset(newMode, 8, (int16_t)channels, newWidth, newHeight)) return false;
    size_t planeSamples = (size_t)newWidth * newHeight;
    for (int p = 0; p < channels; ++p)
        for (size_t i = 0; i < planeSamples; ++i) pixels[(size_t)p * planeSamples + i] = samples[i * channels + p];
    return true;
}

// ---- Host ----

intptr_t NoFile() {
#ifdef _WIN32
    return (intptr_t)INVALID_HANDLE_VALUE;
#else
    return -1;
#endif
}

Host::Host() {
    memset(&record, 0, sizeof(record));
    // Set before ResetRecord, which carries dataFork over instead of choosing a value for it.
    record.dataFork = NoFile();
    ResetRecord();
}

Host::~Host() {
    CloseFile();
    // Frees the blocks the module never disposed of, including one still held in revertInfo.
    for (HostHandleBlock* block : handles_) {
        free(block->bytes);
        free(block);
    }
    handles_.clear();
    Unload();
}

bool Host::Load(const std::string& modulePath, std::string* error) {
    // The old module goes first, so a failed load leaves no module at all and later calls answer
    // errPlugInHostInsufficient.
    Unload();
#ifdef _WIN32
    HMODULE module = LoadLibraryA(modulePath.c_str());
    if (module == nullptr) {
        *error = "cannot load module " + modulePath + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    FARPROC symbol = GetProcAddress(module, "PluginMain");
    library_ = (void*)module;
#else
    // RTLD_NOW resolves the module's functions at load, so an unresolved one fails here with a
    // message and not in the middle of a call.
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        *error = "cannot load module " + modulePath + ": " + (why ? why : "unknown error");
        return false;
    }
    void* symbol = dlsym(module, "PluginMain");
    // Stored before the symbol is checked, so that Unload can release the library when PluginMain
    // is missing.
    library_ = module;
#endif
    if (symbol == nullptr) {
        *error = "module " + modulePath + " has no PluginMain";
        Unload();
        return false;
    }
    entry_ = (void (*)(int16_t, FormatRecord*, intptr_t*, int16_t*))(void*)symbol;
    return true;
}

void Host::Unload() {
    entry_ = nullptr;
    if (library_ == nullptr) return;
#ifdef _WIN32
    FreeLibrary((HMODULE)library_);
#else
    dlclose(library_);
#endif
    library_ = nullptr;
}

std::string Host::DefaultModulePath(const char* argv0) {
#ifdef _WIN32
    const char* name = "StiFormat.8bi";
    char self[MAX_PATH];
    // A result of MAX_PATH means the path was cut short, so argv0 is used then, as it is after a
    // failure.
    DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string program = (length > 0 && length < MAX_PATH) ? std::string(self, length) : std::string(argv0 ? argv0 : "");
#else
    const char* name = "libStiFormat.so";
    std::string program;
    char self[4096];
    // readlink adds no terminating zero, so the path is built from the returned length. Where
    // /proc/self/exe cannot be read, argv0 stands in.
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length > 0) program.assign(self, (size_t)length);
    else if (argv0 != nullptr) program = argv0;
#endif
    // The module is expected in the program's own folder: /opt/x/stihost gives
    // /opt/x/libStiFormat.so. A program name without a separator gives the bare module name, which
    // the system's loader then searches for.
    size_t cut = program.find_last_of("/\\");
    return cut == std::string::npos ? std::string(name) : program.substr(0, cut + 1) + name;
}

int16_t Host::Call(int16_t selector) {
    // About comes with the editor's small about record, not the parameter record.
    if (selector == selectorAbout) return CallWith(selector, (FormatRecord*)&aboutRecord, &slot);
    // The same record and slot go into each call, so what the module stores in them at one
    // selector is there at the next.
    return CallWith(selector, &record, &slot);
}

int16_t Host::CallWith(int16_t selector, FormatRecord* recordPointer, intptr_t* slotPointer) {
    if (entry_ == nullptr) return errPlugInHostInsufficient;
    // The earlier Host is put back afterwards, so a call made while another Host's call is running
    // does not cut that one off from its callbacks.
    Host* previous = g_activeHost;
    g_activeHost = this;
    currentSelector = selector;
    // A value the module must overwrite.
    int16_t result = 0x7EEE;
    hostOutOfMemory = false;
    entry_(selector, recordPointer, slotPointer, &result);
    g_activeHost = previous;
    // Thrown only once the module has returned and g_activeHost is restored. The module's own
    // result is dropped in that case.
    if (hostOutOfMemory) throw std::bad_alloc();
    return result;
}

void Host::ResetRecord() {
    // The open file and the revert handle outlive the reset. Losing dataFork here would leave
    // CloseFile without the descriptor it has to close.
    intptr_t file = record.dataFork;
    Handle revert = record.revertInfo;
    memset(&record, 0, sizeof(record));
    record.hostSig = 0x3842494D;  // '8BIM'
    record.hostModes = supportsGrayScale | supportsIndexedColor | supportsRGBColor;
    record.dataFork = file;
    record.revertInfo = revert;
    memset(errorString, 0, sizeof(errorString));
    // The record points into this Host, here and at handleProcs below, so it is valid only while
    // the Host stays at the same address.
    record.errorString = &errorString;
    record.advanceState = AdvanceStateProc;
    record.progressProc = ProgressProc;
    record.hostNewHdl = NewHandleProc;
    record.hostDisposeHdl = DisposeHandleProc;
    memset(&handleProcs, 0, sizeof(handleProcs));
    handleProcs.handleProcsVersion = 1;
    // Counts the eight procedures set below and has to change along with them.
    handleProcs.numHandleProcs = 8;
    handleProcs.newProc = NewHandleProc;
    handleProcs.disposeProc = DisposeHandleProc;
    handleProcs.getSizeProc = GetSizeProc;
    handleProcs.setSizeProc = SetSizeProc;
    handleProcs.lockProc = LockProc;
    handleProcs.unlockProc = UnlockProc;
    handleProcs.recoverSpaceProc = RecoverSpaceProc;
    handleProcs.disposeRegularHandleProc = DisposeHandleProc;
    record.handleProcs = &handleProcs;
    memset(&aboutRecord, 0, sizeof(aboutRecord));
    // Fault settings and counters start over together, so advanceFailCall counts from the latest
    // reset and has to be set after it.
    faults = HostFaults();
    progress.clear();
    advanceCalls = 0;
    exchangeError.clear();
}

// ---- files ----

bool Host::OpenInput(const std::string& path, std::string* error) {
    // Closing first also puts dataFork back to NoFile, the value it keeps when the open below
    // fails.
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
    // An existing file of this name is emptied by the open below, which is why RunSave passes its
    // partial name and not the output itself.
    CloseFile();
#ifdef _WIN32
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

void Host::CloseFile() {
    // fileOpen_ decides whether there is something to close, so repeated calls do nothing more.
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

// ---- the document and the row exchange ----

void Host::DescribeDocument() {
    // Fills the record from the document before a save; TakeDocumentShape goes the other way
    // during an open. The colour tables are copied whole in every mode.
    record.imageMode = document.mode;
    record.depth = document.depth;
    record.planes = document.planes;
    record.imageSize.v = (int16_t)document.height;
    record.imageSize.h = (int16_t)document.width;
    memcpy(record.redLUT, document.redLUT, 256);
    memcpy(record.greenLUT, document.greenLUT, 256);
    memcpy(record.blueLUT, document.blueLUT, 256);
    record.transparentIndex = document.transparentIndex;
    record.transparencyPlane = document.transparencyPlane;
}

bool Host::TakeDocumentShape() {
    // Reset clears the pixels, so this must not run again between rows of an unchanged image;
    // Exchange compares the shapes first for that reason.
    if (!document.Reset(record.imageMode, record.depth, record.planes, record.imageSize.h, record.imageSize.v))
        return false;
    document.hRes = record.imageHRes;
    document.vRes = record.imageVRes;
    document.transparencyPlane = record.transparencyPlane;
    document.transparencyMatting = record.transparencyMatting;
    return true;
}

static bool IsReadSelector(int16_t selector) {
    // Relies on the selectors of a phase being consecutive: in kSelectorNames the read steps are 1
    // to 4 and the write steps 13 to 16.
    return selector >= selectorReadPrepare && selector <= selectorReadFinish;
}

static bool IsWriteSelector(int16_t selector) {
    return selector >= selectorWritePrepare && selector <= selectorWriteFinish;
}

int16_t Host::AdvanceState() {
    // Counted before the test, so an advanceFailCall of 3 fails the third call, while 0 turns the
    // fault off.
    ++advanceCalls;
    if (faults.advanceFailCall != 0 && advanceCalls == faults.advanceFailCall) return faults.advanceFailCode;
    if (record.data == nullptr) return noErr;  // nothing to move
    // The selector gives the direction: read steps fill the document from the buffer, and write
    // steps fill the buffer from the document.
    bool into = IsReadSelector(currentSelector);
    if (!into && !IsWriteSelector(currentSelector)) {
        exchangeError = "advanceState called during " + SelectorName(currentSelector);
        return hostBadExchange;
    }
    return Exchange(into) ? (int16_t)noErr : (int16_t)hostBadExchange;
}

bool Host::Exchange(bool intoDocument) {
    if (intoDocument) {
        // Rows arrive over many calls, and a Reset on each would wipe those already stored. The
        // shape is taken again only when the module has changed it since.
        bool sameShape = document.mode == record.imageMode && document.depth == record.depth &&
                         document.planes == record.planes && document.width == record.imageSize.h &&
                         document.height == record.imageSize.v &&
                         document.pixels.size() == document.PlaneSize() * (size_t)document.planes;
        if (!sameShape && !TakeDocumentShape()) {
            exchangeError = "the module described a document the host cannot hold";
            return false;
        }
    }
    const Rect& rect = record.theRect;
    // bottom and right are exclusive, so an empty rectangle passes and moves nothing, and bottom
    // may equal the height.
    if (rect.top < 0 || rect.left < 0 || rect.top > rect.bottom || rect.left > rect.right ||
        rect.bottom > document.height || rect.right > document.width) {
        exchangeError = "theRect lies outside the document";
        return false;
    }
    // hiPlane is inclusive, unlike the rectangle's edges: the three planes of an RGB document are
    // 0..2. A document without planes always fails here.
    if (record.loPlane < 0 || record.loPlane > record.hiPlane || record.hiPlane >= document.planes) {
        exchangeError = "loPlane..hiPlane lies outside the document";
        return false;
    }
    int sampleBytes = document.BytesPerSample();
    if (record.colBytes < sampleBytes || record.rowBytes < 0 || record.planeBytes < 0) {
        exchangeError = "colBytes, rowBytes or planeBytes is too small";
        return false;
    }
    // The buffer starts at the sample for loPlane, rect.top and rect.left, not at the document's
    // origin. For interleaved RGB, 100 wide, with colBytes 3, planeBytes 1 and rowBytes 300, the
    // third plane's sample one row down and four columns in lies at 2 + 300 + 12 = 314.
    uint8_t* buffer = (uint8_t*)record.data;
    // Samples side by side in the buffer move a row at a time.
    const bool packed = record.colBytes == sampleBytes;
    const size_t packedBytes = (size_t)(rect.right - rect.left) * (size_t)sampleBytes;
    for (int plane = record.loPlane; plane <= record.hiPlane; ++plane) {
        for (int row = rect.top; row < rect.bottom; ++row) {
            // 64-bit offsets: each factor is below 2^31.
            uint8_t* line = buffer + (int64_t)(plane - record.loPlane) * record.planeBytes +
                            (int64_t)(row - rect.top) * record.rowBytes;
            // Holds for plane-by-plane buffers; interleaved RGB has a colBytes of 3 at depth 8 and
            // takes the column loop below.
            if (packed) {
                uint8_t* stored = document.Sample(plane, row, rect.left);
                if (intoDocument) memcpy(stored, line, packedBytes);
                else memcpy(line, stored, packedBytes);
                continue;
            }
            for (int column = rect.left; column < rect.right; ++column) {
                uint8_t* sample = line + (int64_t)(column - rect.left) * record.colBytes;
                uint8_t* stored = document.Sample(plane, row, column);
                // Both bytes of a 16-bit sample are copied in the order they have, without
                // swapping.
                if (intoDocument) memcpy(stored, sample, (size_t)sampleBytes);
                else memcpy(sample, stored, (size_t)sampleBytes);
            }
        }
    }
    return true;
}

void Host::Progress(int32_t done, int32_t total) { progress.push_back(ProgressCall{done, total}); }

// ---- handles ----

Handle Host::NewHandle(int32_t size) {
    // A negative size is refused before the cast to size_t could turn it into a huge one.
    if (faults.newHandleFails || size < 0) return nullptr;
    HostHandleBlock* block = (HostHandleBlock*)malloc(sizeof(HostHandleBlock));
    if (block == nullptr) return nullptr;
    // At least one byte is asked for, because calloc may answer null for a size of 0 and that
    // would look like a failure. The bytes start as zeros.
    block->bytes = (uint8_t*)calloc(size > 0 ? (size_t)size : 1, 1);
    if (block->bytes == nullptr) {
        free(block);
        return nullptr;
    }
    block->size = size;
    block->lockCount = 0;
    handles_.push_back(block);
    return block;
}

void Host::DisposeHandle(Handle handle) {
    // The address is looked up before anything is read through it, so null, an unknown handle or
    // one already disposed of is ignored.
    auto found = std::find(handles_.begin(), handles_.end(), handle);
    if (found == handles_.end()) return;  // not ours, or disposed of already
    // Otherwise the record would keep a pointer to freed memory, which ResetRecord carries over.
    if (record.revertInfo == handle) record.revertInfo = nullptr;
    free(handle->bytes);
    free(handle);
    handles_.erase(found);
}

void Host::DropRevert() {
    if (record.revertInfo != nullptr) DisposeHandle(record.revertInfo);
    // Needed for a value that is not in handles_: DisposeHandle ignores it and would leave it in
    // the record.
    record.revertInfo = nullptr;
}

char* Host::LockHandle(Handle handle) {
    if (faults.lockFails) return nullptr;
    if (std::find(handles_.begin(), handles_.end(), handle) == handles_.end()) return nullptr;
    // SetHandleSize and DisposeHandle do not look at this count. A resize may move the bytes, so
    // the pointer returned here holds only until the next one.
    ++handle->lockCount;
    return (char*)handle->bytes;
}

void Host::UnlockHandle(Handle handle) {
    if (std::find(handles_.begin(), handles_.end(), handle) == handles_.end()) return;
    // Stays at 0 when there are more unlocks than locks.
    if (handle->lockCount > 0) --handle->lockCount;
}

OSErr Host::SetHandleSize(Handle handle, int32_t size) {
    if (size < 0 || std::find(handles_.begin(), handles_.end(), handle) == handles_.end()) return memFullErr;
    // When realloc fails the old block is still valid, so the handle keeps its bytes and size. One
    // byte is the minimum, since a size of 0 may free the block.
    uint8_t* bytes = (uint8_t*)realloc(handle->bytes, size > 0 ? (size_t)size : 1);
    if (bytes == nullptr) return memFullErr;
    // Growth is cleared, as in a new handle: going from 10 to 16 bytes zeroes bytes 10 to 15.
    if (size > handle->size) memset(bytes + handle->size, 0, (size_t)(size - handle->size));
    handle->bytes = bytes;
    handle->size = size;
    return noErr;
}

int32_t Host::HandleSize(Handle handle) {
    // An unknown handle and an empty one both answer 0.
    if (std::find(handles_.begin(), handles_.end(), handle) == handles_.end()) return 0;
    return handle->size;
}

// ---- whole operations ----

std::string Host::ErrorMessage() const { return std::string((const char*)errorString + 1, errorString[0]); }

// What the editor shows: the module's own text for errReportString, its
// own generic text for every other result.
std::string Host::FailureText(int16_t result, int16_t selector) const {
    std::string step = SelectorName(selector);
    if (result == errReportString) {
        std::string message = ErrorMessage();
        // A module may return errReportString and leave the string empty; the step's name is
        // reported then.
        return message.empty() ? step + " reported an error without a message" : message;
    }
    const char* generic = nullptr;
    switch (result) {
        case formatBadParameters: generic = "bad parameters"; break;
        case formatCannotRead: generic = "the file cannot be read"; break;
        case errPlugInHostInsufficient: generic = "the host lacks a procedure the module needs"; break;
        case memFullErr: generic = "not enough memory"; break;
        case userCanceledErr: generic = "cancelled"; break;
        case dskFulErr: generic = "the disk is full"; break;
        default: break;
    }
    // For example, dskFulErr from WriteStart reads "WriteStart failed: the disk is full", and an
    // unlisted code during it gives "WriteStart failed".
    return generic != nullptr ? step + " failed: " + generic : step + " failed";
}

int16_t Host::RunOpen(const std::string& path, std::string* error, int16_t* failedSelector) {
    static const int16_t kSequence[] = {selectorFilterFile, selectorReadPrepare, selectorReadStart,
                                        selectorReadContinue, selectorReadFinish};
    // Revert information belongs to the document opened before, so it is released before the
    // module sees the new file.
    DropRevert();
    // The first byte is the string's length; 0 empties it, so that a text from an earlier run is
    // not reported for this one.
    errorString[0] = 0;
    if (!OpenInput(path, error)) return formatCannotRead;
    int16_t result = noErr;
    int16_t failed = -1;
    for (int16_t selector : kSequence) {
        result = Call(selector);
        if (result != noErr) {
            failed = selector;
            break;
        }
        // After ReadStart the record describes the image, so the document gets its size before
        // ReadContinue delivers rows. Exchange then finds the same shape and keeps what it has
        // stored.
        if (selector == selectorReadStart && !TakeDocumentShape()) {
            *error = "the module described a document the host cannot hold";
            result = formatCannotRead;
            failed = selector;
            break;
        }
    }
    CloseFile();
    if (failedSelector) *failedSelector = failed;
    // Fills in a text only where none is set, so the caller has to pass an empty string to get
    // one.
    if (result != noErr && error->empty()) *error = FailureText(result, failed);
    return result;
}

// Moves the finished file over the output, replacing it. Allocates nothing,
// so that a failure can always be cleaned up; *why is errno then (0 on
// Windows).
static bool MoveOver(const std::string& from, const std::string& to, int* why) {
    *why = 0;
#ifdef _WIN32
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    // rename works only within one file system, which holds here because the partial file lies in
    // the output's own folder.
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    *why = errno;
    return false;
#endif
}

int16_t Host::CallSaveSequence(int16_t* failedSelector) {
    static const int16_t kSequence[] = {
        selectorOptionsPrepare,  selectorOptionsStart,     selectorOptionsContinue, selectorOptionsFinish,
        selectorEstimatePrepare, selectorEstimateStart,    selectorEstimateContinue, selectorEstimateFinish,
        selectorWritePrepare,    selectorWriteStart,       selectorWriteContinue,   selectorWriteFinish};
    // The first result other than noErr ends the sequence, so a cancel during the options steps
    // comes before any write step. The caller's failedSelector must not be null here.
    for (int16_t selector : kSequence) {
        int16_t result = Call(selector);
        if (result != noErr) {
            *failedSelector = selector;
            return result;
        }
    }
    return noErr;
}

int16_t Host::RunSave(const std::string& path, std::string* error, int16_t* failedSelector) {
    // Comes before the sequence, because the options and estimate steps are given the same record
    // as the write steps.
    DescribeDocument();
    errorString[0] = 0;
    if (failedSelector) *failedSelector = -1;
    // The module writes a file beside the output, which takes the output's
    // place only once the save has succeeded: a failed save leaves the
    // output as it was, also when it is the file being edited.
    const std::string partial = path + ".partial";
    // Opened before the first selector, so dataFork is valid all through the sequence. A partial
    // file left by an earlier run is emptied and used again.
    if (!OpenOutput(partial, error)) return dskFulErr;
    int16_t failed = -1;
    int16_t result = noErr;
    try {
        result = CallSaveSequence(&failed);
    } catch (...) {  // memory ran out in a host procedure
        // Closed before it is removed, since Windows does not delete a file held open without
        // sharing.
        CloseFile();
        remove(partial.c_str());
        throw;
    }
    CloseFile();
    int why = 0;
    // The move is tried only after a successful sequence, and with the file closed, as Windows
    // would refuse to move it while open.
    const bool replaced = result == noErr && MoveOver(partial, path, &why);
    if (!replaced) remove(partial.c_str());
    if (failedSelector) *failedSelector = failed;
    if (result == noErr && !replaced) {
        *error = "cannot replace " + path + (why != 0 ? std::string(": ") + strerror(why) : std::string());
        return dskFulErr;
    }
    if (result != noErr && error->empty()) *error = FailureText(result, failed);
    return result;
}

// ---- the diagnostic log ----

bool Host::UseTempDir(const std::string& directory) {
#ifdef _WIN32
    std::string withSeparator = directory;
    if (!SetEnvironmentVariableA("TMP", withSeparator.c_str()) || !SetEnvironmentVariableA("TEMP", withSeparator.c_str()))
        return false;
#else
    if (setenv("TMPDIR", directory.c_str(), 1) != 0) return false;
#endif
    // Must follow the change of environment, because WatchLog works out the log's path from it.
    WatchLog();
    return true;
}

static std::string CurrentTempPath() {
#ifdef _WIN32
    char buffer[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof(buffer), buffer);
    if (length == 0 || length > MAX_PATH) return std::string();
    return std::string(buffer, length);
#else
    // An unset and an empty TMPDIR are treated alike, so path is never empty when back() is
    // called.
    const char* directory = getenv("TMPDIR");
    std::string path = (directory == nullptr || directory[0] == '\0') ? "/tmp/" : directory;
    if (path.back() != '/') path += '/';
    return path;
#endif
}

void Host::WatchLog() {
    logPath_ = CurrentTempPath() + "sti_plugin.log";
    // Starts at the log's present end, so NewLogLines reports only what is added later. A log that
    // does not exist yet counts as 0 bytes.
    logOffset_ = LogBytes().size();
}

std::string Host::LogBytes() const {
    std::vector<uint8_t> bytes;
    std::string ignored;
    if (logPath_.empty() || !ReadFileBytes(logPath_, &bytes, &ignored)) return std::string();
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> Host::NewLogLines() {
    std::string bytes = LogBytes();
    // A file shorter than what was seen has been emptied and started again.
    if (bytes.size() < logOffset_) logOffset_ = 0;
    std::vector<std::string> lines;
    size_t start = (size_t)logOffset_;
    while (start < bytes.size()) {
        // From offset 0, a log of "a", CR LF, "bc" gives the lines "a" and "bc" and moves the
        // offset to 5. Text added to "bc" later comes back as a line of its own.
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));  // a line without its CR LF
            start = bytes.size();
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    logOffset_ = start;
    return lines;
}

// ---- names ----

static const char* const kSelectorNames[] = {
    "About",           "ReadPrepare",      "ReadStart",      "ReadContinue",  "ReadFinish",
    "OptionsPrepare",  "OptionsStart",     "OptionsContinue", "OptionsFinish", "EstimatePrepare",
    "EstimateStart",   "EstimateContinue", "EstimateFinish", "WritePrepare",  "WriteStart",
    "WriteContinue",   "WriteFinish",      "FilterFile"};

int SelectorNumber(const std::string& name) {
    // The position in kSelectorNames is the selector's number, so the table's order and this count
    // of 18 must match the selectors. Names compare exactly, case included.
    for (int i = 0; i < 18; ++i)
        if (name == kSelectorNames[i]) return i;
    return -1;
}

std::string SelectorName(int selector) {
    // Accepts any number: 20 gives "selector 20", and -1, which RunSave uses for no failed step,
    // gives an empty string.
    if (selector < 0 || selector > 17) return selector < 0 ? std::string() : "selector " + std::to_string(selector);
    return kSelectorNames[selector];
}

// ---- files ----

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot open " + path;
        return false;
    }
    // Cleared only after the file has opened, so a failed open leaves the caller's bytes alone.
    // After a read error they hold what was read up to then.
    bytes->clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
    // fread answers 0 both at the end and on an error; ferror tells them apart and must be asked
    // before the file is closed.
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
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose writes out what is still buffered, so its failure is a failed write. It stands first
    // in the expression so that the file is closed even when fwrite fell short.
    ok = (fclose(file) == 0) && ok;
    if (!ok) *error = "cannot write " + path;
    return ok;
}
