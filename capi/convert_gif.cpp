// "sticonv gif" of a file in memory: the canvas, the colour table, the
// frames with their places and delays, and the notes; each frame's pixels
// decoded when asked for.
#include <inttypes.h>
#include <string.h>

#include <memory>

#include "capi/convert_access.h"
#include "convert/gif_frames.h"

namespace {

using capi::Format;
using capi::Outcome;

// sticonv's options from the caller's, refused as its command line
// refuses them, in this interface's words.
Outcome ReadOptions(const StiCapiGifOptions& given, sticonv::GifOptions* options) {
    if (given.delayMs > sticonv::kMaxDelayMs)
        return Format("The delay must be from 0 to %" PRIu32 " ms, not %" PRIu32 ".", sticonv::kMaxDelayMs,
                      given.delayMs);
    options->delayMs = given.delayMs;
    if (given.pagesGiven == 0) return Outcome();
    if (given.pagesGiven != 1) return Format("pagesGiven must be 0 or 1, not %" PRIu32 ".", given.pagesGiven);
    if (given.firstPage > given.lastPage || given.lastPage > sticonv::kMaxRangePage)
        return Format("The pages must be a range A-B of page numbers from 0 to %" PRIu32
                      ", A not after B, not %" PRIu32 "-%" PRIu32 ".",
                      sticonv::kMaxRangePage, given.firstPage, given.lastPage);
    options->firstPage = given.firstPage;
    options->lastPage = given.lastPage;
    options->rangeGiven = true;
    return Outcome();
}

Outcome NeedFrame(const StiCapiGif* gif, uint32_t index) {
    if (index < gif->plan.frames.size()) return Outcome();
    return Format("Frame %" PRIu32 " does not exist: the animation has %" PRIu64 " frames.", index,
                  (uint64_t)gif->plan.frames.size());
}

}  // namespace

extern "C" {

STI_CAPI_API int32_t sti_capi_gif_make(const uint8_t* data, uint64_t size, const char* name,
                                       const StiCapiGifOptions* options, StiCapiGif** gif, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(gif);
        Outcome missing = capi::NeedArguments({{gif, "gif"}, {options, "options"}});
        if (missing.empty()) missing = capi::NeedNamedFile(data, size, name);
        if (!missing.empty()) return missing;
        sticonv::GifOptions read;
        const Outcome wrong = ReadOptions(*options, &read);
        if (!wrong.empty()) return wrong;
        std::unique_ptr<StiCapiGif> made(new StiCapiGif());
        made->name = name;
        const Outcome parsed = capi::ParseWhole(data, size, made->name, &made->sti);
        if (!parsed.empty()) return parsed;
        sticonv::Failure failure;
        if (!sticonv::plan_gif(made->sti, made->name, read, &made->plan, &made->notes, &failure))
            return capi::FailureOutcome(failure);
        *gif = made.release();
        return Outcome();
    });
}

STI_CAPI_API void sti_capi_gif_free(StiCapiGif* gif) { delete gif; }

STI_CAPI_API int32_t sti_capi_gif_info(const StiCapiGif* gif, StiCapiGifInfo* info, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        const Outcome missing = capi::NeedArguments({{gif, "gif"}, {info, "info"}});
        if (!missing.empty()) return missing;
        memset(info, 0, sizeof *info);
        info->width = gif->plan.width;
        info->height = gif->plan.height;
        // One frame per page at most.
        info->frameCount = (uint32_t)gif->plan.frames.size();
        info->delay = gif->plan.delay;
        info->loopCount = 0;
        info->transparentIndex = 0;
        info->background = 0;
        info->disposal = 2;
        info->noteCount = (uint32_t)gif->notes.size();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_gif_palette(const StiCapiGif* gif, const uint8_t** palette, uint64_t* size,
                                          StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        const Outcome missing = capi::NeedArguments({{gif, "gif"}, {palette, "palette"}, {size, "size"}});
        if (!missing.empty()) return missing;
        *palette = gif->sti.image.palette;
        *size = STI_PALETTE_SIZE;
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_gif_frame(const StiCapiGif* gif, uint32_t index, StiCapiFrameInfo* frame,
                                        StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = capi::NeedArguments({{gif, "gif"}, {frame, "frame"}});
        if (missing.empty()) missing = NeedFrame(gif, index);
        if (!missing.empty()) return missing;
        const sticonv::GifFrame& made = gif->plan.frames[index];
        memset(frame, 0, sizeof *frame);
        frame->page = made.page;
        frame->x = made.left;
        frame->y = made.top;
        frame->width = made.width;
        frame->height = made.height;
        frame->delay = gif->plan.delay;
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_gif_frame_picture(const StiCapiGif* gif, uint32_t index, StiCapiPicture** picture,
                                                StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(picture);
        Outcome missing = capi::NeedArguments({{gif, "gif"}, {picture, "picture"}});
        if (missing.empty()) missing = NeedFrame(gif, index);
        if (!missing.empty()) return missing;
        Outcome why;
        *picture = capi::MakePagePicture(gif->sti, gif->plan.frames[index].page, gif->name, &why);
        return why;
    });
}

STI_CAPI_API int32_t sti_capi_gif_note(const StiCapiGif* gif, uint32_t index, const char** text,
                                       StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        const Outcome missing = capi::NeedArguments({{gif, "gif"}, {text, "text"}});
        if (!missing.empty()) return missing;
        return capi::NeedLine(gif->notes, index, "Note", text);
    });
}

}
