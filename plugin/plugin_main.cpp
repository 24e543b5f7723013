// The module's entry: selector dispatch and the State's lifetime.
#include "handlers.h"
#include "host_api.h"
#include "log.h"
#include "state_lifetime.h"

static bool IsFinishSelector(int16_t selector) {
    return selector == selectorReadFinish || selector == selectorOptionsFinish ||
           selector == selectorEstimateFinish || selector == selectorWriteFinish;
}

static bool NeedsAdvanceState(int16_t selector) {
    return selector == selectorReadContinue || selector == selectorWriteStart;
}

// The action of one selector on a found State. Returns false for
// EstimateStart, whose State survives whatever happens.
static bool Dispatch(int16_t selector, FormatRecord* record, State* state, int16_t* result) {
    switch (selector) {
        case selectorReadPrepare:
        case selectorOptionsPrepare:
        case selectorEstimatePrepare:
        case selectorWritePrepare:
            record->maxData = 0;
            break;
        case selectorReadStart:
            // The two start selectors are the only ones that fill a State;
            // one an unfinished operation left must not reach this one.
            ClearState(state);
            DoReadStart(record, state, result);
            break;
        case selectorReadContinue:
            DoReadContinue(record, state, result);
            break;
        case selectorOptionsStart:
            record->data = nullptr;
            break;
        case selectorEstimateStart:
            DoEstimateStart(record, state, result);
            return false;
        case selectorWriteStart:
            ClearState(state);
            DoWriteStart(record, state, result);
            break;
        default:
            // Continue and finish selectors, and values the host may add
            // later, have nothing to do.
            break;
    }
    return true;
}

extern "C" void PluginMain(int16_t selector, FormatRecord* record, intptr_t* data, int16_t* result) {
    if (result == nullptr) return;
    *result = noErr;
    if (selector == selectorAbout) return;
    if (record == nullptr || data == nullptr) {
        *result = formatBadParameters;
        return;
    }
    Log("selector %d hostSig=%08x", (int)selector, (unsigned)record->hostSig);
    if (record->advanceState == nullptr && NeedsAdvanceState(selector)) {
        *result = errPlugInHostInsufficient;
        return;
    }
    if (selector == selectorFilterFile) {
        DoFilterFile(record, result);
        return;
    }
    State* state = FindOrCreateState(data);
    if (state == nullptr) {
        *result = memFullErr;
        return;
    }
    if (!Dispatch(selector, record, state, result)) return;
    if (IsFinishSelector(selector) || *result != noErr) ReleaseState(data);
}
