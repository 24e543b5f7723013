// The host program's core: plays the image editor for the format module.
// It loads the module, owns the parameter record, the data slot, the error
// string, the host's handles, progress and an in-memory document, and
// calls the entry point one selector at a time, as the editor does.
#ifndef STIHOST_HOST_H
#define STIHOST_HOST_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "document.h"
#include "file_bytes.h"
#include "plugin/host_api.h"
#include "selector_names.h"

// The host's handle block: `Handle` points at one of these.
struct HostHandleBlock {
    int32_t size;
    int32_t lockCount;
    uint8_t* bytes;  // malloc'd, at least one byte
};

// One call of progressProc.
struct ProgressCall {
    int32_t done;
    int32_t total;
};

// Faults the tests can inject.
struct HostFaults {
    int advanceFailCall = 0;     // 1-based advanceState call that fails; 0 = none
    int16_t advanceFailCode = 0;
    bool newHandleFails = false;
    bool lockFails = false;
};

// advanceState's answer when the module names rows, planes or strides
// outside the document (the editor would refuse the exchange too).
enum : int16_t { hostBadExchange = -50 };

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Loading the module (LoadLibraryA / dlopen) and finding PluginMain.
    bool Load(const std::string& modulePath, std::string* error);
    void Unload();
    bool Loaded() const { return entry_ != nullptr; }
    // The module beside the running program, e.g. /dir/libStiFormat.so.
    static std::string DefaultModulePath(const char* argv0);

    // Calls the entry with the host's record (the about record for About),
    // data slot and result and returns the result. While it runs this Host
    // is the active one that the host procedures serve. Throws
    // std::bad_alloc, after the module has returned, when one of them could
    // not allocate.
    int16_t Call(int16_t selector);
    // The same with pointers of the caller's choice (null-pointer cases).
    int16_t CallWith(int16_t selector, FormatRecord* record, intptr_t* slot);

    // Fills the record as the editor does: every procedure, the error
    // string, the handle suite (version 1, eight procedures), hostSig and
    // hostModes, zero elsewhere; clears the counters. Keeps the document,
    // the slot, dataFork and revertInfo.
    void ResetRecord();

    // The file behind dataFork: opened read-only, or created/truncated for
    // writing. CloseFile closes it and sets dataFork to the "none" value.
    bool OpenInput(const std::string& path, std::string* error);
    bool OpenOutput(const std::string& path, std::string* error);
    // A new file beside `target` for writing (fresh_file.h), its name in
    // *partial.
    bool OpenFreshOutput(const std::string& target, std::string* partial, std::string* error);
    void CloseFile();

    // Copies the document's description (mode, size, depth, planes, LUTs,
    // transparency) into the record, as the editor does before a save.
    void DescribeDocument();
    // Takes the shape the module described (after ReadStart) into the
    // document and zero-fills it. False when the record's shape is invalid.
    bool TakeDocumentShape();

    // Whole operations in the editor's order. Open: FilterFile, then (only
    // when it accepts the file) ReadPrepare, ReadStart, ReadContinue,
    // ReadFinish; an earlier revertInfo is disposed of first. Save: the
    // document is described into the record, then the options and estimate
    // sequences and WritePrepare .. WriteFinish run on a new file beside
    // the output (its name + ".partial"), which replaces the output only
    // when every selector succeeded and is removed otherwise. Each stops at
    // the first non-zero result (the module has released its State by
    // then) and returns it, with the module's message or a description in
    // `error`. `failedSelector` (optional) receives the selector that
    // failed, or -1 when the host failed (dskFulErr: the file could not be
    // created or could not replace the output).
    int16_t RunOpen(const std::string& path, std::string* error, int16_t* failedSelector = nullptr);
    int16_t RunSave(const std::string& path, std::string* error, int16_t* failedSelector = nullptr);

    // The message the module left in errorString (empty when none).
    std::string ErrorMessage() const;
    // How the editor reports `result`: the module's message for
    // errReportString, a text of the host's in words for other codes.
    std::string FailureText(int16_t result) const;

    // Handles, as hostNewHdl / hostDisposeHdl give them; counted so tests
    // see leaks.
    Handle NewHandle(int32_t size);
    void DisposeHandle(Handle handle);
    int LiveHandles() const { return (int)handles_.size(); }
    // Disposes of revertInfo (the document is closed) and nulls it.
    void DropRevert();

    // The diagnostic log. UseTempDir points the module's temporary
    // directory at `directory` (TMPDIR natively; TMP and TEMP on Windows)
    // and starts watching the log there; WatchLog watches the log in the
    // current temporary directory. NewLogLines returns the lines written
    // since the last call (all of them again after the file was emptied).
    bool UseTempDir(const std::string& directory);
    void WatchLog();
    std::string LogPath() const { return logPath_; }
    std::vector<std::string> NewLogLines();
    // The same lines, left for a later NewLogLines (the --log option).
    std::vector<std::string> PeekLogLines() const;
    // The whole log file's bytes.
    std::string LogBytes() const;

    // Public so that tests and scripts can inspect and poke them.
    FormatRecord record;
    intptr_t slot = 0;
    Str255 errorString;
    HandleProcs handleProcs;
    AboutRecord aboutRecord;
    Document document;
    HostFaults faults;
    std::vector<ProgressCall> progress;
    int advanceCalls = 0;
    std::string exchangeError;  // why advanceState refused, if it did
    bool hostOutOfMemory = false;  // a host procedure could not allocate during the last call
    int16_t currentSelector = -1;
    // The last operation's non-zero result and the selector that gave it
    // (-1: the host itself); the program prints them only with --log.
    int16_t reportedResult = 0;
    int16_t reportedSelector = -1;

    // Host procedures, forwarded to the active Host.
    int16_t AdvanceState();
    void Progress(int32_t done, int32_t total);
    OSErr SetHandleSize(Handle handle, int32_t size);
    char* LockHandle(Handle handle);
    void UnlockHandle(Handle handle);
    int32_t HandleSize(Handle handle);

private:
    bool Exchange(bool intoDocument);
    // The options, estimate and write selectors in order, up to the first
    // that fails (its number in *failedSelector); their result.
    int16_t CallSaveSequence(int16_t* failedSelector);

    void* library_ = nullptr;
    void (*entry_)(int16_t, FormatRecord*, intptr_t*, int16_t*) = nullptr;
    std::vector<HostHandleBlock*> handles_;
    std::string logPath_;
    uint64_t logOffset_ = 0;
    bool fileOpen_ = false;
};

// The dataFork value of "no file".
intptr_t NoFile();

#endif
