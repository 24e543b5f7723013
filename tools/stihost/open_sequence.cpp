#include "open_sequence.h"

#include <stdlib.h>

#ifdef _WIN32
#include <windows.h>
#endif

void SetModuleEnvironment(const char* name, const char* value) {
#ifdef _WIN32
    SetEnvironmentVariableA(name, value);
#else
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
#endif
}

int16_t OpenStiFile(Host& host, const std::string& path, const char* page, std::string* error, bool* hostFailed) {
    if (page != nullptr) {
        SetModuleEnvironment("STI_NO_UI", "1");
        SetModuleEnvironment("STI_PAGE", page);
    }
    error->clear();
    // A new document has no transparency plane until the module names one.
    host.record.transparencyPlane = -1;
    int16_t failed = -1;
    int16_t result = host.RunOpen(path, error, &failed);
    if (hostFailed != nullptr) *hostFailed = result != noErr && failed == -1;
    if (result != noErr && failed == selectorFilterFile) {
        *error = "the module does not take this file for an 8-bit indexed STI it can read";
    } else if (result == userCanceledErr && failed == selectorReadStart) {
#ifdef _WIN32
        *error = "the page dialog was cancelled or could not be shown; choose a page with --page N";
#else
        *error = "the file has several pages and the page dialog cannot be shown here; choose one with --page N";
#endif
    }
    return result;
}
