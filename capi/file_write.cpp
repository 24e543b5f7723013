// Writing files through the codec: a page's stream, an ETRLE file put
// together page by page, and a 16-bit RGB file.
#include <inttypes.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <new>

#include "capi/answer.h"
#include "capi/handles.h"

namespace {

using capi::Format;
using capi::NeedArgument;
using capi::NeedArguments;
using capi::Outcome;

const uint32_t kMaxPages = 65535;

Outcome NeedPixelCount(uint64_t count, uint64_t wanted, const char* what) {
    if (count == wanted) return Outcome();
    return Format("%s of %" PRIu64 " pixels was given %" PRIu64 ".", what, wanted, count);
}

// Reads the uninterpreted header bytes of `form` from an opened file's
// first bytes.
Outcome ReadKeptHeader(const uint8_t* header, uint64_t size, uint32_t form, StiPreservedHeader* kept) {
    char message[256];
    if (!sti_read_preserved_header(header, size, kept, message, sizeof message)) return message;
    if (kept->form == form) return Outcome();
    return form == STI_FORM_INDEXED ? "The kept header is a 16-bit RGB file's, not an indexed one's."
                                    : "The kept header is an indexed file's, not a 16-bit RGB one's.";
}

Outcome AddPage(StiCapiWriter* writer, uint16_t width, uint16_t height, uint16_t preserved1, uint16_t preserved2,
                const uint8_t* stream, uint64_t length) {
    if (writer->pages.size() >= kMaxPages) return "An STI file holds at most 65535 pages.";
    if (length > UINT32_MAX) return "A page's stream must be below 4 GiB.";
    CapiWriterPage page;
    page.width = width;
    page.height = height;
    page.preserved1 = preserved1;
    page.preserved2 = preserved2;
    if (length != 0) page.stream.assign(stream, stream + length);
    writer->pages.push_back(std::move(page));
    return Outcome();
}

// Releases a block of the codec's with the C allocator.
struct FreeBlock {
    void operator()(uint8_t* block) const { free(block); }
};
using CodecBlock = std::unique_ptr<uint8_t, FreeBlock>;

// The stream files store for `count` indices of a width x height page.
Outcome EncodePage(const uint8_t* indices, uint64_t count, uint16_t width, uint16_t height, CodecBlock* stream,
                   uint32_t* length) {
    Outcome missing = count != 0 ? NeedArgument(indices, "indices") : Outcome();
    if (missing.empty()) missing = NeedPixelCount(count, (uint64_t)width * height, "A page");
    if (!missing.empty()) return missing;
    uint8_t* encoded = nullptr;
    char message[256];
    if (!sti_encode_page(indices, width, height, &encoded, length, message, sizeof message)) return message;
    stream->reset(encoded);
    return Outcome();
}

// A block for the caller from a codec's output, or out of memory.
Outcome HandOut(uint8_t* data, uint64_t size, StiCapiBytes** out) {
    *out = capi::WrapBytes(data, size);
    return *out != nullptr ? Outcome() : Outcome(capi::kOutOfMemory);
}

}  // namespace

extern "C" {

STI_CAPI_API int32_t sti_capi_encode_page(const uint8_t* indices, uint64_t count, uint16_t width, uint16_t height,
                                          StiCapiBytes** stream, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(stream);
        Outcome missing = NeedArgument(stream, "stream");
        if (!missing.empty()) return missing;
        CodecBlock encoded;
        uint32_t length = 0;
        Outcome failed = EncodePage(indices, count, width, height, &encoded, &length);
        if (!failed.empty()) return failed;
        return HandOut(encoded.release(), length, stream);
    });
}

STI_CAPI_API int32_t sti_capi_writer_new(const uint8_t* palette, uint64_t paletteSize, uint16_t headerWidth,
                                         uint16_t headerHeight, StiCapiWriter** writer, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(writer);
        Outcome missing = NeedArguments({{writer, "writer"}, {palette, "palette"}});
        if (!missing.empty()) return missing;
        if (paletteSize != STI_PALETTE_SIZE) return "A palette is 768 bytes: 256 x (red, green, blue).";
        if (headerWidth == 0 || headerHeight == 0) return "The header's width and height must not be 0.";
        StiCapiWriter* made = new StiCapiWriter();
        memcpy(made->palette, palette, STI_PALETTE_SIZE);
        made->headerWidth = headerWidth;
        made->headerHeight = headerHeight;
        *writer = made;
        return Outcome();
    });
}

STI_CAPI_API void sti_capi_writer_free(StiCapiWriter* writer) { delete writer; }

STI_CAPI_API int32_t sti_capi_writer_add_page(StiCapiWriter* writer, uint16_t width, uint16_t height,
                                              uint16_t preserved1, uint16_t preserved2, const uint8_t* indices,
                                              uint64_t count, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArgument(writer, "writer");
        if (!missing.empty()) return missing;
        CodecBlock encoded;
        uint32_t length = 0;
        Outcome failed = EncodePage(indices, count, width, height, &encoded, &length);
        if (!failed.empty()) return failed;
        return AddPage(writer, width, height, preserved1, preserved2, encoded.get(), length);
    });
}

STI_CAPI_API int32_t sti_capi_writer_add_stream(StiCapiWriter* writer, uint16_t width, uint16_t height,
                                                uint16_t preserved1, uint16_t preserved2, const uint8_t* stream,
                                                uint64_t length, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArgument(writer, "writer");
        if (missing.empty() && length != 0) missing = NeedArgument(stream, "stream");
        if (!missing.empty()) return missing;
        return AddPage(writer, width, height, preserved1, preserved2, stream, length);
    });
}

STI_CAPI_API int32_t sti_capi_writer_set_app_data(StiCapiWriter* writer, const uint8_t* data, uint64_t size,
                                                  StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArgument(writer, "writer");
        if (missing.empty() && size != 0) missing = NeedArgument(data, "data");
        if (!missing.empty()) return missing;
        if (size > UINT32_MAX) return "The application data block must be below 4 GiB.";
        writer->appData.assign(data, data + size);
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_writer_keep_header(StiCapiWriter* writer, const uint8_t* header, uint64_t size,
                                                 StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{writer, "writer"}, {header, "header"}});
        if (!missing.empty()) return missing;
        StiPreservedHeader kept;
        Outcome read = ReadKeptHeader(header, size, STI_FORM_INDEXED, &kept);
        if (!read.empty()) return read;
        writer->kept = kept;
        writer->keepsHeader = true;
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_writer_write(const StiCapiWriter* writer, StiCapiBytes** file, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(file);
        Outcome missing = NeedArguments({{writer, "writer"}, {file, "file"}});
        if (!missing.empty()) return missing;
        if (writer->pages.empty()) return "An STI file needs at least one page.";
        std::vector<StiKeptSubImage> pages(writer->pages.size());
        for (size_t i = 0; i < pages.size(); ++i) {
            const CapiWriterPage& from = writer->pages[i];
            pages[i] = StiKeptSubImage{from.preserved1, from.preserved2, from.height, from.width,
                                       from.stream.data(), (uint32_t)from.stream.size()};
        }
        StiPagesInput input{};
        input.palette = writer->palette;
        input.pages = pages.data();
        input.pageCount = (uint32_t)pages.size();
        input.appData = writer->appData.data();
        input.appDataSize = (uint32_t)writer->appData.size();
        input.headerWidth = writer->headerWidth;
        input.headerHeight = writer->headerHeight;
        uint8_t* written = nullptr;
        uint64_t size = 0;
        char message[256];
        if (!sti_write_pages(&input, &written, &size, message, sizeof message)) return message;
        CodecBlock owned(written);
        if (writer->keepsHeader && !sti_apply_preserved_header(&writer->kept, written, size, message, sizeof message))
            return message;
        return HandOut(owned.release(), size, file);
    });
}

STI_CAPI_API int32_t sti_capi_write_rgb16(uint16_t width, uint16_t height, const uint8_t* rgb, uint64_t rgbSize,
                                          const uint8_t* appData, uint64_t appDataSize, const uint8_t* keptHeader,
                                          uint64_t keptHeaderSize, StiCapiBytes** file, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(file);
        Outcome missing = NeedArguments({{file, "file"}, {rgb, "rgb"}});
        if (missing.empty() && appDataSize != 0) missing = NeedArgument(appData, "appData");
        if (!missing.empty()) return missing;
        if (width == 0 || height == 0) return "A 16-bit RGB picture's width and height must not be 0.";
        // Three bytes per pixel of at most 65535 x 65535: below 2^34.
        const uint64_t wanted = 3 * (uint64_t)width * height;
        if (rgbSize != wanted) {
            return Format("A %" PRIu16 " x %" PRIu16 " picture is %" PRIu64 " bytes of RGB; %" PRIu64 " were given.",
                          width, height, wanted, rgbSize);
        }
        if (appDataSize > UINT32_MAX) return "The application data block must be below 4 GiB.";
        StiPreservedHeader kept;
        if (keptHeader != nullptr) {
            Outcome read = ReadKeptHeader(keptHeader, keptHeaderSize, STI_FORM_RGB16, &kept);
            if (!read.empty()) return read;
        }
        StiRgb16Input input{};
        input.width = width;
        input.height = height;
        input.red = rgb;
        input.green = rgb + 1;
        input.blue = rgb + 2;
        input.pixelStep = 3;
        input.appData = appData;
        input.appDataSize = (uint32_t)appDataSize;
        input.kept = keptHeader != nullptr ? &kept : nullptr;
        uint8_t* written = nullptr;
        uint64_t size = 0;
        char message[256];
        if (!sti_write_rgb16(&input, &written, &size, message, sizeof message)) return message;
        return HandOut(written, size, file);
    });
}

}
