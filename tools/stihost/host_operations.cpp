// Whole operations in the editor's order (open, save), and how the editor
// reports their results.
#include "host.h"

#include "fresh_file.h"

#include <stdio.h>
#include <string.h>


std::string Host::ErrorMessage() const { return std::string((const char*)errorString + 1, errorString[0]); }

// What the editor shows: the module's own text for errReportString, its
// own text for every other result. Codes and selectors stay out of it.
std::string Host::FailureText(int16_t result) const {
    if (result == errReportString) {
        std::string message = ErrorMessage();
        return message.empty() ? "the module reported an error without saying what it was" : message;
    }
    switch (result) {
        case formatBadParameters: return "the module cannot work with what it was given";
        case formatCannotRead: return "the file cannot be read";
        case errPlugInHostInsufficient: return "this host lacks a procedure the module needs";
        case memFullErr: return "there is not enough memory";
        case userCanceledErr: return "the operation was cancelled";
        case dskFulErr: return "the disk is full";
        default: return "the module failed without saying why (--log shows its diagnostic log)";
    }
}

int16_t Host::RunOpen(const std::string& path, std::string* error, int16_t* failedSelector) {
    static const int16_t kSequence[] = {selectorFilterFile, selectorReadPrepare, selectorReadStart,
                                        selectorReadContinue, selectorReadFinish};
    DropRevert();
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
        if (selector == selectorReadStart && !TakeDocumentShape()) {
            *error = "the module described a document the host cannot hold";
            result = formatCannotRead;
            failed = selector;
            break;
        }
    }
    CloseFile();
    if (failedSelector) *failedSelector = failed;
    if (result != noErr && error->empty()) *error = FailureText(result);
    reportedResult = result;
    reportedSelector = failed;
    return result;
}

int16_t Host::CallSaveSequence(int16_t* failedSelector) {
    static const int16_t kSequence[] = {
        selectorOptionsPrepare,  selectorOptionsStart,     selectorOptionsContinue, selectorOptionsFinish,
        selectorEstimatePrepare, selectorEstimateStart,    selectorEstimateContinue, selectorEstimateFinish,
        selectorWritePrepare,    selectorWriteStart,       selectorWriteContinue,   selectorWriteFinish};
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
    DescribeDocument();
    errorString[0] = 0;
    if (failedSelector) *failedSelector = -1;
    // The module writes a file beside the output, which takes the output's
    // place only once the save has succeeded: a failed save leaves the
    // output as it was, also when it is the file being edited. The file is
    // created new under a name no file had, so nothing planted beside the
    // output is followed or overwritten.
    std::string partial;
    reportedResult = noErr;
    reportedSelector = -1;
    if (!OpenFreshOutput(path, &partial, error)) return dskFulErr;
    int16_t failed = -1;
    int16_t result = noErr;
    try {
        result = CallSaveSequence(&failed);
    } catch (...) {  // memory ran out in a host procedure
        CloseFile();
        remove(partial.c_str());
        throw;
    }
    CloseFile();
    const int why = result == noErr ? MoveOver(partial, path) : 0;
    const bool replaced = result == noErr && why == 0;
    if (!replaced) remove(partial.c_str());
    if (failedSelector) *failedSelector = failed;
    reportedSelector = failed;
    if (result == noErr && !replaced) {
        *error = "cannot replace " + path + ": " + SystemErrorText(why);
        reportedResult = dskFulErr;
        return dskFulErr;
    }
    if (result != noErr && error->empty()) *error = FailureText(result);
    reportedResult = result;
    return result;
}
