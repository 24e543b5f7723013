// "sticonv sheet" of a file in memory: the sheet's picture and notes.
#include <memory>

#include "capi/convert_access.h"
#include "convert/sheet_picture.h"

extern "C" {

STI_CAPI_API int32_t sti_capi_sheet_make(const uint8_t* data, uint64_t size, const char* name, uint32_t columns,
                                         StiCapiPicture** sheet, StiCapiError** error) {
    return capi::Answer(error, [&]() -> capi::Outcome {
        capi::ClearOutput(sheet);
        capi::Outcome missing = capi::NeedArgument(sheet, "sheet");
        if (missing.empty()) missing = capi::NeedNamedFile(data, size, name);
        if (!missing.empty()) return missing;
        if (columns > sticonv::kMaxColumns)
            return capi::Format("columns must be from 0 (a square) to %u, not %u.", (unsigned)sticonv::kMaxColumns,
                                (unsigned)columns);
        sticonv::ParsedSti sti;
        const capi::Outcome parsed = capi::ParseWhole(data, size, name, &sti);
        if (!parsed.empty()) return parsed;
        std::unique_ptr<StiCapiPicture> made(new StiCapiPicture());
        sticonv::SheetPicture picture;
        sticonv::Failure failure;
        if (!sticonv::make_sheet(sti, name, columns, &picture, &made->notes, &failure))
            return capi::FailureOutcome(failure);
        made->format = STI_CAPI_PICTURE_INDEXED;
        made->width = picture.width;
        made->height = picture.height;
        made->pixels.swap(picture.indices);
        made->palette.assign(sti.image.palette, sti.image.palette + STI_PALETTE_SIZE);
        *sheet = made.release();
        return capi::Outcome();
    });
}

}
