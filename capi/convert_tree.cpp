// "sticonv export --recursive" of a tree known by its files' relative
// paths: which files it exports, in its order, and where each one goes.
#include <inttypes.h>

#include <map>
#include <memory>

#include "capi/convert_access.h"
#include "convert/batch_plan.h"
#include "convert/path_text.h"
#include "convert/path_tree.h"
#include "convert/tree_walk.h"

namespace {

using capi::Format;
using capi::Outcome;
using sticonv::BatchInput;

// The plan of `files` (found below `root`) into `outDir`, as sticonv's
// export of many files makes it before writing anything.
Outcome PlanExports(const std::string& root, const std::string& outDir, const std::vector<BatchInput>& files,
                    const std::map<std::string, uint32_t>& indices, StiCapiTree* tree) {
    // Every path found is joined to the root: what follows that is the
    // caller's path.
    const size_t rootLength = sticonv::join_path(root, "").size();
    std::vector<sticonv::BatchOutputName> outputs;
    for (const BatchInput& file : files) {
        const std::string path = file.path.substr(rootLength);
        sticonv::ExportPlace place = sticonv::place_export(file, sticonv::path_last_part(path), outDir);
        CapiTreeInput input;
        input.path = indices.at(path);
        input.name = file.path;
        input.folder = place.place;
        input.output = place.output;
        input.failure = place.failure.message;
        outputs.push_back({input.name, input.output});
        tree->inputs.push_back(std::move(input));
    }
    sticonv::Failure refusal;
    if (!sticonv::check_batch_outputs(outputs, "exported", "where import would not look for it", &refusal))
        return capi::FailureOutcome(refusal);
    return Outcome();
}

}  // namespace

extern "C" {

STI_CAPI_API int32_t sti_capi_tree_make(const char* root, const char* outDir, const char* const* paths,
                                        uint32_t count, StiCapiTree** tree, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(tree);
        Outcome missing = capi::NeedArguments({{tree, "tree"}, {root, "root"}, {outDir, "outDir"}});
        if (missing.empty() && count != 0) missing = capi::NeedArgument(paths, "paths");
        if (!missing.empty()) return missing;
        sticonv::PathTree folders;
        std::map<std::string, uint32_t> indices;
        const Outcome read = capi::ReadTreePaths(paths, count, &folders, &indices);
        if (!read.empty()) return read;
        std::vector<BatchInput> files;
        sticonv::Failure failure;
        if (!sticonv::find_sti_files(root, capi::ListTreeFolder(folders), &files, &failure)) return capi::FailureOutcome(failure);
        if (files.empty()) return std::string(root) + ": " + sticonv::kNoStiFileInTree;
        std::unique_ptr<StiCapiTree> made(new StiCapiTree());
        const Outcome planned = PlanExports(root, outDir, files, indices, made.get());
        if (!planned.empty()) return planned;
        *tree = made.release();
        return Outcome();
    });
}

STI_CAPI_API void sti_capi_tree_free(StiCapiTree* tree) { delete tree; }

STI_CAPI_API int32_t sti_capi_tree_count(const StiCapiTree* tree, uint32_t* count, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        const Outcome missing = capi::NeedArguments({{tree, "tree"}, {count, "count"}});
        if (!missing.empty()) return missing;
        // One input per path at most, and the paths number a uint32_t.
        *count = (uint32_t)tree->inputs.size();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_tree_input(const StiCapiTree* tree, uint32_t index, uint32_t* path,
                                         const char** name, const char** folder, const char** output,
                                         const char** failure, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        const Outcome missing = capi::NeedArguments({{tree, "tree"},
                                                     {path, "path"},
                                                     {name, "name"},
                                                     {folder, "folder"},
                                                     {output, "output"},
                                                     {failure, "failure"}});
        if (!missing.empty()) return missing;
        if (index >= tree->inputs.size())
            return Format("Input %" PRIu32 " does not exist: the plan has %" PRIu64 " inputs.", index,
                          (uint64_t)tree->inputs.size());
        const CapiTreeInput& input = tree->inputs[index];
        *path = input.path;
        *name = input.name.c_str();
        *folder = input.folder.c_str();
        *output = input.output.c_str();
        *failure = input.failure.c_str();
        return Outcome();
    });
}

}
