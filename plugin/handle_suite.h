// The host's handle suite, as far as the module may use it.
#ifndef PLUGIN_HANDLE_SUITE_H
#define PLUGIN_HANDLE_SUITE_H

#include "host_api.h"

// The record's handle suite when it is there and counts at least the six
// procedures that hold the three the module calls (getSizeProc, lockProc,
// unlockProc); null otherwise, exactly as when the host gives none. Each
// procedure may still be null and is checked before it is called.
const HandleProcs* UsableHandleProcs(const FormatRecord& record);

#endif
