// The host's core: loading the module, calling its entry point with the
// parameter record the host has filled, and the host procedures the module
// calls back, which forward to the Host whose call is running.
#include "host.h"

#include <stdlib.h>
#include <string.h>

#include <new>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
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
        // Only a flag is set here, because the module's frames are still on the stack; CallWith
        // turns it into std::bad_alloc.
        if (g_activeHost) g_activeHost->hostOutOfMemory = true;
        return onFailure;
    }
}

// g_activeHost is null outside CallWith, so a procedure called then answers with a failure or does
// nothing.
static int16_t AdvanceStateProc() {
    if (g_activeHost == nullptr) return hostBadExchange;
    return Guarded<int16_t>(memFullErr, [] { return g_activeHost->AdvanceState(); });
}
static void ProgressProc(int32_t done, int32_t total) {
    if (g_activeHost == nullptr) return;
    // Guarded returns the body's value, so this body yields a 0 that nobody reads.
    Guarded<int>(0, [&] {
        g_activeHost->Progress(done, total);
        return 0;
    });
}
static Handle NewHandleProc(int32_t size) {
    if (g_activeHost == nullptr) return nullptr;
    return Guarded<Handle>(nullptr, [&] { return g_activeHost->NewHandle(size); });
}
// This and the size and lock procedures below go without Guarded: their methods use malloc-style
// calls and searches of a pointer vector, which report failure by value instead of throwing.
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
// The host has no space to reclaim, but the suite still needs a procedure to point at.
static void RecoverSpaceProc(int32_t) {}

// Zero cannot serve as "none", since it is a valid descriptor on POSIX systems.
intptr_t NoFile() {
#ifdef _WIN32
    return (intptr_t)INVALID_HANDLE_VALUE;
#else
    return -1;
#endif
}

Host::Host() {
    // Needed before ResetRecord, which reads dataFork and revertInfo in order to keep them.
    memset(&record, 0, sizeof(record));
    record.dataFork = NoFile();
    ResetRecord();
}

Host::~Host() {
    CloseFile();
    // A handle still in revertInfo is in this list too, so it needs no separate disposal.
    for (HostHandleBlock* block : handles_) {
        free(block->bytes);
        free(block);
    }
    handles_.clear();
    Unload();
}

bool Host::Load(const std::string& modulePath, std::string* error) {
    Unload();
#ifdef _WIN32
    HMODULE module = LoadLibraryA(modulePath.c_str());
    if (module == nullptr) {
        *error = "cannot load module " + modulePath + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    FARPROC symbol = GetProcAddress(module, "PluginMain");
    // Stored before the symbol is checked, so that Unload can release a module without PluginMain.
    library_ = (void*)module;
#else
    // RTLD_NOW resolves the module's undefined functions at once, so a missing one fails the load
    // here and not in the middle of a selector. RTLD_LOCAL keeps its symbols from being used by
    // libraries loaded later.
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        *error = "cannot load module " + modulePath + ": " + (why ? why : "unknown error");
        return false;
    }
    void* symbol = dlsym(module, "PluginMain");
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
    // Cleared first and even when no library is held, so Loaded() is false and CallWith refuses
    // from here on.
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
    DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    // GetModuleFileNameA returns the buffer size when the path was cut short, so a length of
    // MAX_PATH falls back to argv0.
    std::string program = (length > 0 && length < MAX_PATH) ? std::string(self, length) : std::string(argv0 ? argv0 : "");
#else
    const char* name = "libStiFormat.so";
    std::string program;
    char self[4096];
    // readlink adds no terminating zero, hence the assignment by length below. Without a readable
    // /proc the path comes from argv0.
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length > 0) program.assign(self, (size_t)length);
    else if (argv0 != nullptr) program = argv0;
#endif
    // "/opt/app/stihost" gives "/opt/app/libStiFormat.so"; a program name without a separator
    // gives the bare module name, which the system loader then looks for by its own rules.
    size_t cut = program.find_last_of("/\\");
    return cut == std::string::npos ? std::string(name) : program.substr(0, cut + 1) + name;
}

int16_t Host::Call(int16_t selector) {
    // About comes with the editor's small about record, not the parameter record.
    if (selector == selectorAbout) return CallWith(selector, (FormatRecord*)&aboutRecord, &slot);
    return CallWith(selector, &record, &slot);
}

int16_t Host::CallWith(int16_t selector, FormatRecord* recordPointer, intptr_t* slotPointer) {
    if (entry_ == nullptr) return errPlugInHostInsufficient;
    // Saved and put back so that a call made while another Host's call is running hands the
    // procedures back to that Host afterwards.
    Host* previous = g_activeHost;
    g_activeHost = this;
    currentSelector = selector;
    // A value the module must overwrite.
    int16_t result = 0x7EEE;
    // Cleared for each call, so an earlier failure cannot make this one throw.
    hostOutOfMemory = false;
    entry_(selector, recordPointer, slotPointer, &result);
    // Restored before the throw below, so g_activeHost does not keep pointing at this Host after
    // the exception.
    g_activeHost = previous;
    if (hostOutOfMemory) throw std::bad_alloc();
    return result;
}

void Host::ResetRecord() {
    // The file and the revert handle outlive a reset: both are put back after the memset, which
    // would otherwise lose the open descriptor and the only field DropRevert looks at.
    intptr_t file = record.dataFork;
    Handle revert = record.revertInfo;
    memset(&record, 0, sizeof(record));
    record.hostSig = 0x3842494D;  // '8BIM'
    record.hostModes = supportsGrayScale | supportsIndexedColor | supportsRGBColor;
    record.dataFork = file;
    record.revertInfo = revert;
    // The first byte is the message's length, so zeroing makes ErrorMessage return an empty
    // string.
    memset(errorString, 0, sizeof(errorString));
    record.errorString = &errorString;
    record.advanceState = AdvanceStateProc;
    record.progressProc = ProgressProc;
    record.hostNewHdl = NewHandleProc;
    record.hostDisposeHdl = DisposeHandleProc;
    memset(&handleProcs, 0, sizeof(handleProcs));
    handleProcs.handleProcsVersion = 1;
    handleProcs.numHandleProcs = 8;
    handleProcs.newProc = NewHandleProc;
    handleProcs.disposeProc = DisposeHandleProc;
    handleProcs.getSizeProc = GetSizeProc;
    handleProcs.setSizeProc = SetSizeProc;
    handleProcs.lockProc = LockProc;
    handleProcs.unlockProc = UnlockProc;
    handleProcs.recoverSpaceProc = RecoverSpaceProc;
    handleProcs.disposeRegularHandleProc = DisposeHandleProc;
    // The record points into this same object, at errorString above and handleProcs here, so a
    // copied Host would refer to the members of the first one.
    record.handleProcs = &handleProcs;
    memset(&aboutRecord, 0, sizeof(aboutRecord));
    // Faults are cleared as well, so a test has to set them after ResetRecord, not before.
    faults = HostFaults();
    progress.clear();
    advanceCalls = 0;
    exchangeError.clear();
}
