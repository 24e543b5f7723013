/*
 * Hands back the host's own suite pointer, uncopied, once its procedure count suffices.
 */
#include "handle_suite.h"

const HandleProcs* UsableHandleProcs(const FormatRecord& record) {
    const HandleProcs* procs = record.handleProcs;
    if (procs == nullptr || procs->numHandleProcs < handleProcsUsedCount) return nullptr;
    return procs;
}
