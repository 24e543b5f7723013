#include "capi/convert_access.h"

#include <inttypes.h>

#include <memory>

namespace capi {

Outcome NeedNamedFile(const uint8_t* data, uint64_t size, const char* name) {
    const Outcome missing = NeedArgument(name, "name");
    if (!missing.empty()) return missing;
    sticonv::Failure failure;
    if (!sticonv::check_file_size(name, size, &failure)) return FailureOutcome(failure);
    if (size > SIZE_MAX) return "The file does not fit this process's memory.";
    return size != 0 ? NeedArgument(data, "data") : Outcome();
}

Outcome ParseWhole(const uint8_t* data, uint64_t size, const std::string& name, sticonv::ParsedSti* sti) {
    sticonv::Failure failure;
    return sticonv::parse_sti(name, data, size, sti, &failure) ? Outcome() : FailureOutcome(failure);
}

StiCapiPicture* MakePagePicture(const sticonv::ParsedSti& sti, uint32_t page, const std::string& name,
                                Outcome* why) {
    std::unique_ptr<StiCapiPicture> made(new StiCapiPicture());
    sticonv::Failure failure;
    if (!sticonv::decode_page(sti, page, name, &made->pixels, &failure)) {
        *why = FailureOutcome(failure);
        return nullptr;
    }
    const sticonv::PageEntry entry = sticonv::page_entry(sti, page);
    made->width = entry.width;
    made->height = entry.height;
    const bool rgb = sti.kind == sticonv::StiKind::kRgb16;
    made->format = rgb ? STI_CAPI_PICTURE_RGB : STI_CAPI_PICTURE_INDEXED;
    if (!rgb) made->palette.assign(sti.image.palette, sti.image.palette + STI_PALETTE_SIZE);
    return made.release();
}

Outcome ReadTreePaths(const char* const* paths, uint32_t count, sticonv::PathTree* tree,
                      std::map<std::string, uint32_t>* indices) {
    for (uint32_t i = 0; i < count; ++i) {
        if (paths[i] == nullptr) return Format("Path %" PRIu32 " is null.", i);
        std::string why;
        if (!tree->add(paths[i], &why)) return Format("Path %" PRIu32 ": %s", i, why.c_str());
        indices->emplace(paths[i], i);
    }
    return Outcome();
}

sticonv::ListFolder ListTreeFolder(const sticonv::PathTree& tree) {
    return [&tree](const std::string& path, const std::string& relative, std::vector<sticonv::FolderEntry>* entries,
                   sticonv::Failure* why) { return tree.list(path, relative, entries, why); };
}

Outcome NeedLine(const std::vector<std::string>& lines, uint32_t index, const char* what, const char** text) {
    if (index >= lines.size())
        return Format("%s %" PRIu32 " does not exist: there are %" PRIu64 ".", what, index, (uint64_t)lines.size());
    *text = lines[index].c_str();
    return Outcome();
}

}  // namespace capi
