// "sticonv import --recursive" of a tree known by its files' relative
// paths: which folders it imports, in its order, and where each file goes
// once each folder's manifest has named it.
#include <inttypes.h>

#include <map>
#include <memory>

#include "capi/convert_access.h"
#include "convert/batch_plan.h"
#include "convert/path_text.h"
#include "convert/sti_manifest.h"

namespace {

using capi::Format;
using capi::Outcome;

Outcome NeedFolder(const StiCapiImportTree* tree, uint32_t index) {
    const Outcome missing = capi::NeedArgument(tree, "tree");
    if (!missing.empty()) return missing;
    if (index < tree->folders.size()) return Outcome();
    return Format("Folder %" PRIu32 " does not exist: the plan has %" PRIu64 " folders.", index,
                  (uint64_t)tree->folders.size());
}

// The exported folders found below `root`, with where each one's manifest
// is among the caller's paths.
void PlanFolders(const std::string& root, const std::vector<sticonv::BatchInput>& found,
                 const std::map<std::string, uint32_t>& indices, StiCapiImportTree* tree) {
    // Every path found is joined to the root: what follows that is the
    // folder's path in the tree.
    const size_t rootLength = sticonv::join_path(root, "").size();
    for (const sticonv::BatchInput& input : found) {
        CapiImportFolder folder;
        folder.dir = input.path;
        folder.folder = input.path == root ? std::string() : input.path.substr(rootLength);
        folder.parent = input.place;
        folder.manifestPath = indices.at(sticonv::join_path(folder.folder, sticonv::kManifestName));
        tree->folders.push_back(std::move(folder));
    }
}

}  // namespace

extern "C" {

STI_CAPI_API int32_t sti_capi_import_tree_make(const char* root, const char* outDir, const char* const* paths,
                                               uint32_t count, StiCapiImportTree** tree, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(tree);
        Outcome missing = capi::NeedArguments({{tree, "tree"}, {root, "root"}, {outDir, "outDir"}});
        if (missing.empty() && count != 0) missing = capi::NeedArgument(paths, "paths");
        if (!missing.empty()) return missing;
        sticonv::PathTree folders;
        std::map<std::string, uint32_t> indices;
        const Outcome read = capi::ReadTreePaths(paths, count, &folders, &indices);
        if (!read.empty()) return read;
        std::vector<sticonv::BatchInput> found;
        sticonv::Failure failure;
        if (!sticonv::find_exports(root, capi::ListTreeFolder(folders), &found, &failure))
            return capi::FailureOutcome(failure);
        if (found.empty()) return std::string(root) + ": " + sticonv::kNoExportInTree;
        std::unique_ptr<StiCapiImportTree> made(new StiCapiImportTree());
        made->outDir = outDir;
        PlanFolders(root, found, indices, made.get());
        *tree = made.release();
        return Outcome();
    });
}

STI_CAPI_API void sti_capi_import_tree_free(StiCapiImportTree* tree) { delete tree; }

STI_CAPI_API int32_t sti_capi_import_tree_count(const StiCapiImportTree* tree, uint32_t* count,
                                                StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        const Outcome missing = capi::NeedArguments({{tree, "tree"}, {count, "count"}});
        if (!missing.empty()) return missing;
        // One folder per sti.json at most, and the paths number a uint32_t.
        *count = (uint32_t)tree->folders.size();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_import_tree_folder(const StiCapiImportTree* tree, uint32_t index,
                                                 uint32_t* manifestPath, const char** dir, const char** folder,
                                                 StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = capi::NeedArguments({{manifestPath, "manifestPath"}, {dir, "dir"}, {folder, "folder"}});
        if (missing.empty()) missing = NeedFolder(tree, index);
        if (!missing.empty()) return missing;
        const CapiImportFolder& found = tree->folders[index];
        *manifestPath = found.manifestPath;
        *dir = found.dir.c_str();
        *folder = found.folder.c_str();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_import_tree_give_manifest(StiCapiImportTree* tree, uint32_t index,
                                                        const uint8_t* data, uint64_t size, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedFolder(tree, index);
        if (missing.empty() && size != 0) missing = capi::NeedArgument(data, "data");
        if (missing.empty() && size > SIZE_MAX) missing = "The manifest does not fit this process's memory.";
        if (!missing.empty()) return missing;
        CapiImportFolder& folder = tree->folders[index];
        // Not given until every part is set, should memory run out on the way.
        folder.given = false;
        return capi::RunCore([&]() -> Outcome {
            sticonv::Manifest manifest;
            sticonv::Failure failure;
            const bool read = sticonv::read_folder_manifest(folder.dir, data, (size_t)size, &manifest, &failure);
            const std::string name =
                sticonv::imported_file_name(read ? &manifest : nullptr, sticonv::path_last_part(folder.dir));
            std::string place = sticonv::join_path(folder.parent, name);
            std::string output = sticonv::join_path(tree->outDir, place);
            folder.place = std::move(place);
            folder.output = std::move(output);
            folder.failure = std::move(failure.message);
            folder.given = true;
            return Outcome();
        });
    });
}

STI_CAPI_API int32_t sti_capi_import_tree_check(const StiCapiImportTree* tree, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        const Outcome missing = capi::NeedArgument(tree, "tree");
        if (!missing.empty()) return missing;
        std::vector<sticonv::BatchOutputName> outputs;
        for (size_t i = 0; i < tree->folders.size(); ++i) {
            const CapiImportFolder& folder = tree->folders[i];
            if (!folder.given)
                return Format("Folder %" PRIu64 "'s manifest has not been given (sti_capi_import_tree_give_manifest).",
                              (uint64_t)i);
            outputs.push_back({folder.dir, folder.output});
        }
        sticonv::Failure refusal;
        if (!sticonv::check_batch_outputs(outputs, "imported", "which is a file", &refusal))
            return capi::FailureOutcome(refusal);
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_import_tree_output(const StiCapiImportTree* tree, uint32_t index,
                                                 const char** place, const char** output, const char** failure,
                                                 StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = capi::NeedArguments({{place, "place"}, {output, "output"}, {failure, "failure"}});
        if (missing.empty()) missing = NeedFolder(tree, index);
        if (!missing.empty()) return missing;
        const CapiImportFolder& folder = tree->folders[index];
        if (!folder.given)
            return Format("Folder %" PRIu32 "'s manifest has not been given (sti_capi_import_tree_give_manifest).",
                          index);
        *place = folder.place.c_str();
        *output = folder.output.c_str();
        *failure = folder.failure.c_str();
        return Outcome();
    });
}

}
