// "sticonv export" of a file in memory: the files it writes, in order,
// each a block of bytes or a page's picture decoded when asked for.
#include <inttypes.h>
#include <string.h>

#include <memory>

#include "capi/convert_access.h"
#include "convert/export_outputs.h"
#include "convert/path_text.h"

namespace {

using capi::Format;
using capi::Outcome;
using sticonv::ExportOutput;
using sticonv::OutputKind;

Outcome NeedOutput(const StiCapiExport* exported, uint32_t index, const ExportOutput** output) {
    if (index >= exported->outputs.size())
        return Format("Output %" PRIu32 " does not exist: the export has %" PRIu64 " files.", index,
                      (uint64_t)exported->outputs.size());
    *output = &exported->outputs[index];
    return Outcome();
}

}  // namespace

extern "C" {

STI_CAPI_API int32_t sti_capi_export_make(const uint8_t* data, uint64_t size, const char* name,
                                          StiCapiExport** exported, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(exported);
        Outcome missing = capi::NeedArgument(exported, "exported");
        if (missing.empty()) missing = capi::NeedNamedFile(data, size, name);
        if (!missing.empty()) return missing;
        std::unique_ptr<StiCapiExport> made(new StiCapiExport());
        made->name = name;
        const Outcome parsed = capi::ParseWhole(data, size, made->name, &made->sti);
        if (!parsed.empty()) return parsed;
        const Outcome listed = capi::RunCore([&]() -> Outcome {
            made->outputs = sticonv::list_export(made->sti, sticonv::path_last_part(made->name));
            return Outcome();
        });
        if (!listed.empty()) return listed;
        *exported = made.release();
        return Outcome();
    });
}

STI_CAPI_API void sti_capi_export_free(StiCapiExport* exported) { delete exported; }

STI_CAPI_API int32_t sti_capi_export_count(const StiCapiExport* exported, uint32_t* count, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        const Outcome missing = capi::NeedArguments({{exported, "exported"}, {count, "count"}});
        if (!missing.empty()) return missing;
        // At most 65535 pages and two more files.
        *count = (uint32_t)exported->outputs.size();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_export_output(const StiCapiExport* exported, uint32_t index,
                                            StiCapiOutputInfo* info, const char** fileName, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = capi::NeedArguments({{exported, "exported"}, {info, "info"}, {fileName, "fileName"}});
        const ExportOutput* output = nullptr;
        if (missing.empty()) missing = NeedOutput(exported, index, &output);
        if (!missing.empty()) return missing;
        memset(info, 0, sizeof *info);
        *fileName = output->name.c_str();
        if (output->kind == OutputKind::kBytes) {
            info->kind = STI_CAPI_OUTPUT_BYTES;
            info->page = -1;
            info->sameAs = -1;
            info->size = output->bytes.size();
            return Outcome();
        }
        const sticonv::PageEntry page = sticonv::page_entry(exported->sti, output->page);
        info->kind = STI_CAPI_OUTPUT_PICTURE;
        info->page = (int32_t)output->page;
        info->sameAs = (int32_t)output->sameAs;
        const bool rgb = exported->sti.kind == sticonv::StiKind::kRgb16;
        info->format = rgb ? STI_CAPI_PICTURE_RGB : STI_CAPI_PICTURE_INDEXED;
        info->width = page.width;
        info->height = page.height;
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_export_bytes(const StiCapiExport* exported, uint32_t index, const uint8_t** data,
                                           uint64_t* size, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = capi::NeedArguments({{exported, "exported"}, {data, "data"}, {size, "size"}});
        const ExportOutput* output = nullptr;
        if (missing.empty()) missing = NeedOutput(exported, index, &output);
        if (!missing.empty()) return missing;
        if (output->kind != OutputKind::kBytes)
            return Format("Output %" PRIu32 " (%s) is a picture, not bytes.", index, output->name.c_str());
        *data = capi::BytesOf(output->bytes);
        *size = output->bytes.size();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_export_picture(const StiCapiExport* exported, uint32_t index,
                                             StiCapiPicture** picture, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(picture);
        Outcome missing = capi::NeedArguments({{exported, "exported"}, {picture, "picture"}});
        const ExportOutput* output = nullptr;
        if (missing.empty()) missing = NeedOutput(exported, index, &output);
        if (!missing.empty()) return missing;
        if (output->kind != OutputKind::kPage)
            return Format("Output %" PRIu32 " (%s) is bytes, not a picture.", index, output->name.c_str());
        Outcome why;
        *picture = capi::MakePagePicture(exported->sti, output->page, exported->name, &why);
        return why;
    });
}

}
