// A handle suite as the editor fills it (version 1, eight procedures), for
// the small hosts of the tests, benchmarks and fuzz targets that serve only
// the three procedures the module calls.
#ifndef TESTS_SUPPORT_HANDLE_PROCS_H
#define TESTS_SUPPORT_HANDLE_PROCS_H

#include "plugin/host_api.h"

namespace sti_test {

inline HandleProcs MakeHandleProcs(int32_t (*getSize)(Handle), char* (*lock)(Handle, Boolean),
                                   void (*unlock)(Handle)) {
    HandleProcs procs = {};
    procs.handleProcsVersion = 1;
    procs.numHandleProcs = 8;
    procs.getSizeProc = getSize;
    procs.lockProc = lock;
    procs.unlockProc = unlock;
    return procs;
}

}  // namespace sti_test

#endif
