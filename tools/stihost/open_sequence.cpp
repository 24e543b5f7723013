#include "open_sequence.h"

#include <stdlib.h>

#ifdef _WIN32
#include <windows.h>
#endif

bool SetModuleEnvironment(const char* name, const char* value) {
#ifdef _WIN32
    // Removing a variable that is not there counts as done.
    return SetEnvironmentVariableA(name, value) != 0 || (value == nullptr && GetLastError() == ERROR_ENVVAR_NOT_FOUND);
#else
    return (value != nullptr ? setenv(name, value, 1) : unsetenv(name)) == 0;
#endif
}

int16_t OpenStiFile(Host& host, const std::string& path, const char* page, std::string* error, bool* hostFailed) {
    if (hostFailed != nullptr) *hostFailed = false;
    error->clear();
    // Without the variables the module would open the page of its own choice.
    if (page != nullptr && (!SetModuleEnvironment("STI_NO_UI", "1") || !SetModuleEnvironment("STI_PAGE", page))) {
        *error = "cannot set the environment variables that name the page for the module";
        if (hostFailed != nullptr) *hostFailed = true;
        return formatCannotRead;
    }
    // A new document has no transparency plane until the module names one.
    host.record.transparencyPlane = -1;
    int16_t failed = -1;
    int16_t result = host.RunOpen(path, error, &failed);
    if (hostFailed != nullptr) *hostFailed = result != noErr && failed == -1;
    if (result != noErr && failed == selectorFilterFile) {
        *error = "the module does not take this file for an 8-bit indexed STI it can read";
    } else if (result == userCanceledErr && failed == selectorReadStart) {
        // Where no dialog can be shown the command has refused the file
        // before this (page_check.h), so the user closed the dialog.
        *error = "the page dialog was cancelled; choose a page with --page N to open without it";
    }
    return result;
}
