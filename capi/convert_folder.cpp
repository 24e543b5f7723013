// A folder in export's layout in memory: opened from its manifest, or made
// as export makes it from a file, and edited as a user edits it by hand.
#include <inttypes.h>
#include <string.h>

#include <memory>
#include <utility>

#include "capi/convert_access.h"
#include "capi/import_access.h"
#include "convert/app_records.h"
#include "convert/export_outputs.h"
#include "convert/folder_edits.h"
#include "convert/path_text.h"

namespace {

using capi::Format;
using capi::Outcome;

Outcome NeedPage(const StiCapiFolder* folder, uint32_t page) {
    const Outcome missing = capi::NeedArgument(folder, "folder");
    if (!missing.empty()) return missing;
    if (page < folder->manifest.pages.size()) return Outcome();
    return Format("Page %" PRIu32 " does not exist: the manifest has %" PRIu64 " pages.", page,
                  (uint64_t)folder->manifest.pages.size());
}

Outcome NeedOffsets(int32_t x, int32_t y) {
    if (x >= -32768 && x <= 32767 && y >= -32768 && y <= 32767) return Outcome();
    return Format("Offsets are -32768 to 32767; these are x %" PRId32 ", y %" PRId32 ".", x, y);
}

// A new folder's facts from its manifest's text.
Outcome ReadFolder(const std::string& dir, const uint8_t* text, uint64_t size, StiCapiFolder* folder) {
    if (size > SIZE_MAX) return "The manifest does not fit this process's memory.";
    sticonv::Failure failure;
    if (!sticonv::read_folder_manifest(dir, text, (size_t)size, &folder->manifest, &failure))
        return capi::FailureOutcome(failure);
    folder->dir = dir;
    folder->manifestText.assign((const char*)text, (size_t)size);
    folder->fileName = sticonv::imported_file_name(&folder->manifest, sticonv::path_last_part(dir));
    return Outcome();
}

// Holds export's outputs of `sti`: its pages to be decoded when read, its
// application data, and its manifest read as the folder's.
Outcome HoldExport(const std::shared_ptr<const sticonv::ParsedSti>& sti, const std::string& name,
                   const std::vector<sticonv::ExportOutput>& outputs, StiCapiFolder* folder) {
    const sticonv::ExportOutput* manifest = nullptr;
    for (const sticonv::ExportOutput& output : outputs) {
        std::shared_ptr<CapiHeldFile> held = std::make_shared<CapiHeldFile>();
        if (output.kind == sticonv::OutputKind::kPage) {
            held->kind = CapiHeldFile::Kind::kFilePage;
            held->sti = sti;
            held->page = output.page;
            held->name = name;
        } else if (output.name == sticonv::kManifestName) {
            manifest = &output;
            continue;
        } else {
            held->bytes = output.bytes;
        }
        folder->held[output.name] = std::move(held);
    }
    // Export writes its manifest last, always.
    return ReadFolder(folder->dir, capi::BytesOf(manifest->bytes), manifest->bytes.size(), folder);
}

// Makes `edit` to a copy of the folder's manifest and, when it succeeds,
// takes the copy and its text; `picture` (may be null) goes into the
// folder as the PNG `*png` names, once the edit has chosen it.
template <class Edit>
Outcome EditFolder(StiCapiFolder* folder, const std::shared_ptr<const CapiHeldFile>& picture, Edit&& edit) {
    return capi::RunCore([&]() -> Outcome {
        sticonv::Manifest edited = folder->manifest;
        std::string png;
        const bool changed = edit(&edited, &png);
        std::string text = changed ? sticonv::write_manifest(edited) : folder->manifestText;
        if (picture) folder->held[png] = picture;
        folder->manifest = std::move(edited);
        folder->manifestText = std::move(text);
        return Outcome();
    });
}

sticonv::HeldFile HeldIn(const StiCapiFolder* folder) {
    return [folder](const std::string& name) { return folder->held.count(name) != 0; };
}

}  // namespace

extern "C" {

STI_CAPI_API int32_t sti_capi_folder_open(const uint8_t* manifest, uint64_t size, const char* dir,
                                          StiCapiFolder** folder, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(folder);
        Outcome missing = capi::NeedArguments({{folder, "folder"}, {dir, "dir"}});
        if (missing.empty() && size != 0) missing = capi::NeedArgument(manifest, "manifest");
        if (!missing.empty()) return missing;
        std::unique_ptr<StiCapiFolder> made(new StiCapiFolder());
        const Outcome read = capi::RunCore([&]() { return ReadFolder(dir, manifest, size, made.get()); });
        if (!read.empty()) return read;
        *folder = made.release();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_folder_from_file(const uint8_t* data, uint64_t size, const char* name,
                                               const char* dir, StiCapiFolder** folder, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(folder);
        Outcome missing = capi::NeedArguments({{folder, "folder"}, {dir, "dir"}});
        if (missing.empty()) missing = capi::NeedNamedFile(data, size, name);
        if (!missing.empty()) return missing;
        std::shared_ptr<sticonv::ParsedSti> sti = std::make_shared<sticonv::ParsedSti>();
        const Outcome parsed = capi::ParseWhole(data, size, name, sti.get());
        if (!parsed.empty()) return parsed;
        std::unique_ptr<StiCapiFolder> made(new StiCapiFolder());
        made->dir = dir;
        const Outcome held = capi::RunCore([&]() -> Outcome {
            const std::vector<sticonv::ExportOutput> outputs =
                sticonv::list_export(*sti, sticonv::path_last_part(name));
            return HoldExport(sti, name, outputs, made.get());
        });
        if (!held.empty()) return held;
        *folder = made.release();
        return Outcome();
    });
}

STI_CAPI_API void sti_capi_folder_free(StiCapiFolder* folder) { delete folder; }

STI_CAPI_API int32_t sti_capi_folder_info(const StiCapiFolder* folder, StiCapiFolderInfo* info,
                                          const char** fileName, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        const Outcome missing = capi::NeedArguments({{folder, "folder"}, {info, "info"}, {fileName, "fileName"}});
        if (!missing.empty()) return missing;
        const sticonv::Manifest& manifest = folder->manifest;
        memset(info, 0, sizeof *info);
        info->form = manifest.form == STI_FORM_RGB16 ? STI_CAPI_FORM_RGB16 : STI_CAPI_FORM_ETRLE;
        info->width = manifest.width;
        info->height = manifest.height;
        // Edits add at most one page a call; the count stays far below 2^32.
        info->pageCount = (uint32_t)manifest.pages.size();
        info->pageRecords = sticonv::manifest_has_records(manifest) ? 1 : 0;
        info->heldFiles = (uint32_t)folder->held.size();
        *fileName = folder->fileName.c_str();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_folder_page(const StiCapiFolder* folder, uint32_t index, StiCapiFolderPage* page,
                                          const char** png, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = capi::NeedArguments({{page, "page"}, {png, "png"}});
        if (missing.empty()) missing = NeedPage(folder, index);
        if (!missing.empty()) return missing;
        const sticonv::ManifestPage& entry = folder->manifest.pages[index];
        memset(page, 0, sizeof *page);
        page->width = entry.width;
        page->height = entry.height;
        page->x = (int16_t)entry.preserved1;
        page->y = (int16_t)entry.preserved2;
        page->empty = entry.png.empty() ? 1 : 0;
        page->held = !entry.png.empty() && folder->held.count(entry.png) != 0 ? 1 : 0;
        page->hasRecord = entry.appData ? 1 : 0;
        *png = entry.png.c_str();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_folder_manifest(const StiCapiFolder* folder, const uint8_t** data, uint64_t* size,
                                              StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        const Outcome missing = capi::NeedArguments({{folder, "folder"}, {data, "data"}, {size, "size"}});
        if (!missing.empty()) return missing;
        *data = folder->manifestText.empty() ? capi::kNoBytes : (const uint8_t*)folder->manifestText.data();
        *size = folder->manifestText.size();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_folder_replace_page(StiCapiFolder* folder, uint32_t page, const StiCapiPngInfo* info,
                                                  const uint8_t* samples, uint64_t samplesSize,
                                                  const uint8_t* palette, uint64_t paletteSize, const uint8_t* alpha,
                                                  uint64_t alphaSize, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome wrong = NeedPage(folder, page);
        sticonv::ImportPicture view;
        if (wrong.empty())
            wrong = capi::ViewPngBuffers({info, samples, samplesSize, palette, paletteSize, alpha, alphaSize}, false,
                                         &view);
        if (!wrong.empty()) return wrong;
        const std::shared_ptr<const CapiHeldFile> picture = capi::HoldPicture(view);
        return EditFolder(folder, picture, [&](sticonv::Manifest* manifest, std::string* png) {
            *png = manifest->pages[page].png;
            if (sticonv::has_own_png(*manifest, page)) return false;
            *png = sticonv::new_png_name(*manifest, page, HeldIn(folder));
            manifest->pages[page].png = *png;
            return true;
        });
    });
}

STI_CAPI_API int32_t sti_capi_folder_add_page(StiCapiFolder* folder, uint32_t position, int32_t x, int32_t y,
                                              const StiCapiPngInfo* info, const uint8_t* samples,
                                              uint64_t samplesSize, const uint8_t* palette, uint64_t paletteSize,
                                              const uint8_t* alpha, uint64_t alphaSize, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome wrong = capi::NeedArgument(folder, "folder");
        if (wrong.empty() && position > folder->manifest.pages.size())
            wrong = Format("Position %" PRIu32 " is past the manifest's %" PRIu64 " pages.", position,
                           (uint64_t)folder->manifest.pages.size());
        if (wrong.empty()) wrong = NeedOffsets(x, y);
        sticonv::ImportPicture view;
        if (wrong.empty())
            wrong = capi::ViewPngBuffers({info, samples, samplesSize, palette, paletteSize, alpha, alphaSize}, false,
                                         &view);
        if (!wrong.empty()) return wrong;
        const std::shared_ptr<const CapiHeldFile> picture = capi::HoldPicture(view);
        return EditFolder(folder, picture, [&](sticonv::Manifest* manifest, std::string* png) {
            *png = sticonv::new_png_name(*manifest, position, HeldIn(folder));
            sticonv::insert_page(manifest, position, *png, x, y);
            return true;
        });
    });
}

STI_CAPI_API int32_t sti_capi_folder_remove_page(StiCapiFolder* folder, uint32_t page, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        const Outcome missing = NeedPage(folder, page);
        if (!missing.empty()) return missing;
        return EditFolder(folder, nullptr, [&](sticonv::Manifest* manifest, std::string*) {
            sticonv::remove_page(manifest, page);
            return true;
        });
    });
}

STI_CAPI_API int32_t sti_capi_folder_move_page(StiCapiFolder* folder, uint32_t from, uint32_t to,
                                               StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedPage(folder, from);
        if (missing.empty()) missing = NeedPage(folder, to);
        if (!missing.empty()) return missing;
        return EditFolder(folder, nullptr, [&](sticonv::Manifest* manifest, std::string*) {
            sticonv::move_page(manifest, from, to);
            return true;
        });
    });
}

STI_CAPI_API int32_t sti_capi_folder_set_offsets(StiCapiFolder* folder, uint32_t page, int32_t x, int32_t y,
                                                 StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedPage(folder, page);
        if (missing.empty()) missing = NeedOffsets(x, y);
        if (!missing.empty()) return missing;
        return EditFolder(folder, nullptr, [&](sticonv::Manifest* manifest, std::string*) {
            sticonv::set_offsets(manifest, page, x, y);
            return true;
        });
    });
}

}
