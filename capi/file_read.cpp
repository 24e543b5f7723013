// Reading a file's bytes through the codec: its header facts, pages,
// palette and application data, and its pictures decoded into the
// caller's buffers.
#include <inttypes.h>
#include <stdlib.h>
#include <string.h>

#include "capi/answer.h"
#include "capi/handles.h"

namespace {

using capi::Format;
using capi::NeedArgument;
using capi::NeedArguments;
using capi::Outcome;

bool IsRgb(const StiImage& image) { return (image.flags & STI_RGB) != 0; }

bool IsEtrle(const StiImage& image) { return !IsRgb(image) && (image.flags & STI_ETRLE) != 0; }

uint32_t FormOf(const StiImage& image) {
    if (IsRgb(image)) return STI_CAPI_FORM_RGB16;
    return IsEtrle(image) ? STI_CAPI_FORM_ETRLE : STI_CAPI_FORM_UNCOMPRESSED;
}

Outcome NeedPage(const StiCapiFile* file, uint32_t index) {
    if (file->image.subImageCount == 0) return "The STI file has no page table (it holds one picture).";
    if (index < file->image.subImageCount) return Outcome();
    return Format("Page %" PRIu32 " does not exist: the STI file has %" PRIu32 " pages.", index,
                  file->image.subImageCount);
}

// `needed` bytes (width x height, or three times it) must fit the caller's
// buffer and this process's address space.
Outcome NeedCapacity(uint64_t needed, uint64_t capacity, const char* what) {
    if (needed > SIZE_MAX) return Format("%s of %" PRIu64 " bytes does not fit this process's memory.", what, needed);
    if (capacity >= needed) return Outcome();
    return Format("%s needs %" PRIu64 " bytes; the buffer holds %" PRIu64 ".", what, needed, capacity);
}

// Decodes width x height indices through `decode`, which fills them and a
// mask (0/1, which the caller does not take) of the same size.
// An empty page still has its stream checked, into a byte of scratch.
template <class Decode>
Outcome DecodeIndices(uint64_t pixels, uint8_t* indices, Decode&& decode) {
    uint8_t scratch[2] = {0, 0};
    uint8_t* mask = pixels != 0 ? (uint8_t*)malloc((size_t)pixels) : &scratch[1];
    if (mask == nullptr) return capi::kOutOfMemory;
    char message[256];
    const int decoded = decode(pixels != 0 ? indices : &scratch[0], mask, message, sizeof message);
    if (pixels != 0) free(mask);
    return decoded ? Outcome() : Outcome(message);
}

}  // namespace

extern "C" {

STI_CAPI_API int32_t sti_capi_file_open(const uint8_t* data, uint64_t size, StiCapiFile** file,
                                        StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(file);
        Outcome missing = NeedArgument(file, "file");
        if (missing.empty() && size != 0) missing = NeedArgument(data, "data");
        if (!missing.empty()) return missing;
        StiCapiFile* parsed = (StiCapiFile*)calloc(1, sizeof(StiCapiFile));
        if (parsed == nullptr) return capi::kOutOfMemory;
        char message[256];
        if (!sti_parse(data, size, &parsed->image, message, sizeof message)) {
            free(parsed);
            return message;
        }
        // A parse succeeds only on a whole header.
        memcpy(parsed->header, data, STI_HEADER_SIZE);
        *file = parsed;
        return Outcome();
    });
}

STI_CAPI_API void sti_capi_file_free(StiCapiFile* file) {
    if (file == nullptr) return;
    sti_free(&file->image);
    free(file);
}

STI_CAPI_API int32_t sti_capi_file_info(const StiCapiFile* file, StiCapiFileInfo* info, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{file, "file"}, {info, "info"}});
        if (!missing.empty()) return missing;
        const StiImage& image = file->image;
        memset(info, 0, sizeof *info);
        info->form = FormOf(image);
        info->flags = image.flags;
        info->width = image.width;
        info->height = image.height;
        sti_canvas_size(&image, &info->pictureWidth, &info->pictureHeight);
        info->pageCount = image.subImageCount;
        info->firstPage = sti_primary_sub(&image);
        info->bitsPerPixel = image.bitsPerPixel;
        info->paletteColours = image.paletteColours;
        info->pixelDataSize = image.pixelDataSize;
        info->appDataSize = image.appDataSize;
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_file_header(const StiCapiFile* file, const uint8_t** header, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{file, "file"}, {header, "header"}});
        if (!missing.empty()) return missing;
        *header = file->header;
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_file_palette(const StiCapiFile* file, const uint8_t** palette, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{file, "file"}, {palette, "palette"}});
        if (!missing.empty()) return missing;
        if (IsRgb(file->image)) return "A 16-bit RGB STI file has no palette.";
        *palette = file->image.palette;
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_file_app_data(const StiCapiFile* file, const uint8_t** data, uint64_t* size,
                                            StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{file, "file"}, {data, "data"}, {size, "size"}});
        if (!missing.empty()) return missing;
        *data = file->image.appData != nullptr ? file->image.appData : capi::kNoBytes;
        *size = file->image.appDataSize;
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_file_page(const StiCapiFile* file, uint32_t index, StiCapiPageInfo* info,
                                        StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{file, "file"}, {info, "info"}});
        if (missing.empty()) missing = NeedPage(file, index);
        if (!missing.empty()) return missing;
        const StiSubImage& entry = file->image.subImages[index];
        memset(info, 0, sizeof *info);
        info->width = entry.width;
        info->height = entry.height;
        info->preserved1 = entry.preserved1;
        info->preserved2 = entry.preserved2;
        info->x = (int16_t)entry.preserved1;
        info->y = (int16_t)entry.preserved2;
        info->dataOffset = entry.dataOffset;
        info->dataLength = entry.dataLength;
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_file_page_stream(const StiCapiFile* file, uint32_t index, const uint8_t** stream,
                                               uint64_t* length, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{file, "file"}, {stream, "stream"}, {length, "length"}});
        if (missing.empty()) missing = NeedPage(file, index);
        if (!missing.empty()) return missing;
        // A parsed record keeps every stream inside the pixel section.
        const StiSubImage& entry = file->image.subImages[index];
        *stream = entry.dataLength != 0 ? file->image.pixelData + entry.dataOffset : capi::kNoBytes;
        *length = entry.dataLength;
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_file_decode_page(const StiCapiFile* file, uint32_t index, uint8_t* indices,
                                               uint64_t capacity, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArgument(file, "file");
        if (missing.empty()) missing = NeedPage(file, index);
        if (!missing.empty()) return missing;
        const StiSubImage& entry = file->image.subImages[index];
        // Two 16-bit factors: the product fits 32 bits.
        const uint64_t pixels = (uint64_t)entry.width * entry.height;
        if (pixels != 0) missing = NeedArgument(indices, "indices");
        if (missing.empty()) missing = NeedCapacity(pixels, capacity, Format("Page %" PRIu32, index).c_str());
        if (!missing.empty()) return missing;
        Outcome failed = DecodeIndices(pixels, indices, [&](uint8_t* to, uint8_t* mask, char* message, size_t size) {
            return sti_decode_sub(&file->image, index, to, mask, message, size);
        });
        if (failed.empty()) return failed;
        return Format("Page %" PRIu32 ": %s", index, failed.c_str());
    });
}

STI_CAPI_API int32_t sti_capi_file_decode_picture(const StiCapiFile* file, uint8_t* indices, uint64_t capacity,
                                                  StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArgument(file, "file");
        if (!missing.empty()) return missing;
        if (IsRgb(file->image)) return "A 16-bit RGB STI file has no indexed picture.";
        if (IsEtrle(file->image) && sti_primary_sub(&file->image) < 0) return "ETRLE STI has no non-empty sub-image.";
        uint16_t width = 0, height = 0;
        sti_canvas_size(&file->image, &width, &height);
        const uint64_t pixels = (uint64_t)width * height;
        missing = NeedArgument(indices, "indices");
        if (missing.empty()) missing = NeedCapacity(pixels, capacity, "The picture");
        if (!missing.empty()) return missing;
        return DecodeIndices(pixels, indices, [&](uint8_t* to, uint8_t* mask, char* message, size_t size) {
            return sti_decode_indexed(&file->image, to, mask, message, size);
        });
    });
}

STI_CAPI_API int32_t sti_capi_file_decode_rgb(const StiCapiFile* file, uint8_t* rgb, uint64_t capacity,
                                              StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArgument(file, "file");
        if (!missing.empty()) return missing;
        if (!IsRgb(file->image)) return "The STI file is indexed, not 16-bit RGB.";
        // Three bytes per pixel of at most 65535 x 65535: below 2^34.
        const uint64_t bytes = 3 * (uint64_t)file->image.width * file->image.height;
        missing = NeedArgument(rgb, "rgb");
        if (missing.empty()) missing = NeedCapacity(bytes, capacity, "The picture");
        if (!missing.empty()) return missing;
        char message[256];
        if (!sti_decode_rgb565(&file->image, rgb, message, sizeof message)) return message;
        return Outcome();
    });
}

}
