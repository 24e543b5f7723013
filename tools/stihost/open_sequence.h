// Opening an STI file as the editor does, for the open and edit commands
// and the tests: the page is chosen in the module's dialog, or given
// through the module's environment variables.
#ifndef STIHOST_OPEN_SEQUENCE_H
#define STIHOST_OPEN_SEQUENCE_H

#include <string>

#include "host.h"

// Sets (or, with a null value, removes) a variable in the environment the
// module reads: the process environment the OS keeps, which is where
// GetEnvironmentVariableA looks on Windows. False when that fails.
bool SetModuleEnvironment(const char* name, const char* value);

// Opens `path` through FilterFile, ReadPrepare, ReadStart, ReadContinue and
// ReadFinish. With a page (not null) the module is told to skip the dialog
// ("STI_NO_UI" = 1, "STI_PAGE" = page); without one the dialog decides.
// The document and the revert handle stay in the Host for a later save.
// Returns the module's result; on failure *error says why in words a user
// understands (a cancelled dialog included) and *hostFailed (optional)
// tells whether the host, not the module, failed (file not openable, the
// page's variables not settable).
int16_t OpenStiFile(Host& host, const std::string& path, const char* page, std::string* error,
                    bool* hostFailed = nullptr);

#endif
