// The limits the converter applies, for a front end to state.
#include <string.h>

#include "capi/convert_access.h"
#include "convert/gif_frames.h"
#include "convert/page_limits.h"
#include "convert/sheet_picture.h"
#include "convert/shown_pages.h"

extern "C" {

STI_CAPI_API int32_t sti_capi_limits(StiCapiLimits* limits, StiCapiError** error) {
    return capi::Answer(error, [&]() -> capi::Outcome {
        const capi::Outcome missing = capi::NeedArgument(limits, "limits");
        if (!missing.empty()) return missing;
        memset(limits, 0, sizeof *limits);
        limits->fileSize = sticonv::kMaxStiFile;
        limits->pagePixels = sticonv::kMaxPagePixels;
        limits->pageSide = sticonv::kMaxPageSide;
        limits->canvasSide = (uint32_t)sticonv::kMaxCanvasSide;
        limits->shownPixels = sticonv::kMaxFrameBytes;
        limits->sheetPixels = sticonv::kMaxPagePixels;
        limits->maxDelayMs = sticonv::kMaxDelayMs;
        limits->maxColumns = sticonv::kMaxColumns;
        limits->maxPageNumber = sticonv::kMaxRangePage;
        return capi::Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_check_file_size(const char* name, uint64_t size, StiCapiError** error) {
    return capi::Answer(error, [&]() -> capi::Outcome {
        const capi::Outcome missing = capi::NeedArgument(name, "name");
        if (!missing.empty()) return missing;
        sticonv::Failure failure;
        return sticonv::check_file_size(name, size, &failure) ? capi::Outcome() : capi::FailureOutcome(failure);
    });
}

}
