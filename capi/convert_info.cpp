// "sticonv info" on a file in memory: its text, and the failure after it.
#include <memory>

#include "capi/convert_access.h"
#include "convert/info_text.h"

extern "C" {

STI_CAPI_API int32_t sti_capi_info_make(const uint8_t* data, uint64_t size, const char* name, uint32_t json,
                                        StiCapiInfo** info, StiCapiError** error) {
    return capi::Answer(error, [&]() -> capi::Outcome {
        capi::ClearOutput(info);
        capi::Outcome missing = capi::NeedArgument(info, "info");
        if (missing.empty()) missing = capi::NeedNamedFile(data, size, name);
        if (!missing.empty()) return missing;
        if (json > 1) return capi::Format("json must be 0 (text) or 1 (JSON), not %u.", (unsigned)json);
        std::unique_ptr<StiCapiInfo> made(new StiCapiInfo());
        sticonv::Failure failure;
        const bool ok = sticonv::describe_sti(name, data, size, json == 1, &made->text, &failure);
        // Nothing printed: the failure is the whole answer.
        if (!ok && made->text.empty()) return capi::FailureOutcome(failure);
        if (!ok) made->failure = capi::FailureOutcome(failure);
        *info = made.release();
        return capi::Outcome();
    });
}

STI_CAPI_API void sti_capi_info_free(StiCapiInfo* info) { delete info; }

STI_CAPI_API int32_t sti_capi_info_text(const StiCapiInfo* info, const char** text, uint64_t* size,
                                        StiCapiError** error) {
    return capi::Answer(error, [&]() -> capi::Outcome {
        const capi::Outcome missing = capi::NeedArguments({{info, "info"}, {text, "text"}, {size, "size"}});
        if (!missing.empty()) return missing;
        *text = info->text.c_str();
        *size = info->text.size();
        return capi::Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_info_failure(const StiCapiInfo* info, const char** message, StiCapiError** error) {
    return capi::Answer(error, [&]() -> capi::Outcome {
        const capi::Outcome missing = capi::NeedArguments({{info, "info"}, {message, "message"}});
        if (!missing.empty()) return missing;
        *message = info->failure.c_str();
        return capi::Outcome();
    });
}

}
