// Pictures the converter's entries hand out: a page, a sheet, a frame.
#include <string.h>

#include "capi/convert_access.h"

extern "C" {

STI_CAPI_API void sti_capi_picture_free(StiCapiPicture* picture) { delete picture; }

STI_CAPI_API int32_t sti_capi_picture_info(const StiCapiPicture* picture, StiCapiPictureInfo* info,
                                           StiCapiError** error) {
    return capi::Answer(error, [&]() -> capi::Outcome {
        const capi::Outcome missing = capi::NeedArguments({{picture, "picture"}, {info, "info"}});
        if (!missing.empty()) return missing;
        memset(info, 0, sizeof *info);
        info->format = picture->format;
        info->width = picture->width;
        info->height = picture->height;
        info->transparentIndex = picture->format == STI_CAPI_PICTURE_INDEXED ? 0 : -1;
        info->noteCount = (uint32_t)picture->notes.size();
        return capi::Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_picture_pixels(const StiCapiPicture* picture, const uint8_t** pixels,
                                             uint64_t* size, StiCapiError** error) {
    return capi::Answer(error, [&]() -> capi::Outcome {
        const capi::Outcome missing = capi::NeedArguments({{picture, "picture"}, {pixels, "pixels"}, {size, "size"}});
        if (!missing.empty()) return missing;
        *pixels = capi::BytesOf(picture->pixels);
        *size = picture->pixels.size();
        return capi::Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_picture_palette(const StiCapiPicture* picture, const uint8_t** palette,
                                              uint64_t* size, StiCapiError** error) {
    return capi::Answer(error, [&]() -> capi::Outcome {
        const capi::Outcome missing =
            capi::NeedArguments({{picture, "picture"}, {palette, "palette"}, {size, "size"}});
        if (!missing.empty()) return missing;
        *palette = capi::BytesOf(picture->palette);
        *size = picture->palette.size();
        return capi::Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_picture_note(const StiCapiPicture* picture, uint32_t index, const char** text,
                                           StiCapiError** error) {
    return capi::Answer(error, [&]() -> capi::Outcome {
        const capi::Outcome missing = capi::NeedArguments({{picture, "picture"}, {text, "text"}});
        if (!missing.empty()) return missing;
        return capi::NeedLine(picture->notes, index, "Note", text);
    });
}

}
