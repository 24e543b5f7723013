// EstimateStart: the bounds of the file a save will write.
#include <stdint.h>

#include "handle_suite.h"
#include "handlers.h"

// Header and palette, the least any file takes.
static const int64_t kFixedBytes = 848;

void DoEstimateStart(FormatRecord* record, State* state, int16_t* result) {
    int64_t rows = record->imageSize.v;
    int64_t columns = record->imageSize.h;
    int64_t revertBytes = 0;
    const HandleProcs* procs = UsableHandleProcs(*record);
    if (record->revertInfo != nullptr && procs != nullptr && procs->getSizeProc != nullptr) {
        revertBytes = procs->getSizeProc(record->revertInfo);
    }
    // Each term is at most about 2^31 (rows and columns are 16-bit, the
    // sizes 32-bit), so the 64-bit sum cannot wrap; the host's field is
    // 32-bit, so a larger figure is clamped rather than left to turn
    // negative.
    int64_t most = kFixedBytes + rows + 2 * rows * columns + (int64_t)state->appDataSize + revertBytes;
    if (most > INT32_MAX) most = INT32_MAX;
    record->minDataBytes = (int32_t)kFixedBytes;
    record->maxDataBytes = (int32_t)most;
    record->data = nullptr;
    *result = noErr;
}
