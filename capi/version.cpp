// The interface version, and the check a caller makes at load.
#include "capi/answer.h"

extern "C" {

STI_CAPI_API uint32_t sti_capi_version(void) { return STI_CAPI_VERSION; }

STI_CAPI_API int32_t sti_capi_check_version(uint32_t callerVersion, StiCapiError** error) {
    return capi::Answer(error, [&]() -> capi::Outcome {
        if (callerVersion == STI_CAPI_VERSION) return capi::Outcome();
        return capi::Format("The STI library implements interface version %u; the caller needs version %u.",
                            (unsigned)STI_CAPI_VERSION, (unsigned)callerVersion);
    });
}

}
