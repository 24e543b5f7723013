#include "batch_inputs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "file_io.h"
#include "folder_entries.h"
#include "manifest.h"
#include "paths.h"
#include "tree_walk.h"

namespace sticonv {

namespace {

namespace fs = std::filesystem;

// The entries of folder `dir` that `wanted` accepts, joined to `dir` and
// sorted by name; false when the folder cannot be listed.
template <typename Wanted>
bool list_folder(const std::string& dir, Wanted wanted, std::vector<std::string>* paths, std::error_code* ec) {
    std::vector<std::string> names;
    // The constructor and increment report through ec instead of throwing, which a range-based for
    // would not do when advancing.
    for (fs::directory_iterator it(fs_path(dir), *ec), end; !*ec && it != end; it.increment(*ec)) {
        const std::string name = utf8_path(it->path().filename());
        if (wanted(join_path(dir, name), name)) names.push_back(name);
    }
    // Names are gathered apart from the output, so a listing that fails part-way adds nothing to
    // the caller's list.
    if (*ec) return false;
    // Directory order is unspecified. This sort compares bytes, so "B.STI" comes before "a.sti".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) paths->push_back(join_path(dir, name));
    return true;
}

bool is_regular_file(const std::string& path) {
    std::error_code ec;
    // A missing path or a failed query gives a status that is not a regular file, hence false;
    // links are followed.
    return fs::is_regular_file(fs::status(fs_path(path), ec));
}

std::vector<std::string> folders_with_manifest(const std::string& dir) {
    std::vector<std::string> folders;
    std::error_code ec;
    list_folder(dir,
                [](const std::string& path, const std::string&) {
                    return is_folder(path) && is_regular_file(join_path(path, kManifestName));
                },
                &folders, &ec);
    return folders;
}

// Each input replaced by what `find` finds in its tree; an input that is
// not a folder is a usage failure, one whose tree holds nothing a refusal
// that says `nothing`.
bool expand_trees(const std::vector<std::string>& inputs,
                  bool (*find)(const std::string&, const ListFolder&, std::vector<BatchInput>*, Failure*),
                  const char* nothing,
                  std::vector<BatchInput>* found, Failure* failure) {
    for (const std::string& input : inputs) {
        if (!is_folder(input)) return fail(failure, kExitUsage, input + ": not a folder; --recursive takes folders");
        const size_t before = found->size();
        if (!find(input, list_disk_folder, found, failure)) return false;
        if (found->size() == before) return fail(failure, kExitRefused, input + ": " + nothing);
    }
    return true;
}

// Without --recursive a folder stands for its own files, and the STI files
// in its subfolders are told of: a refusal when it has none of its own, a
// note when it has.
bool tell_of_subfolders(const std::string& dir, bool hasOwn, Notes* notes, Failure* failure) {
    const size_t below = count_sti_files_below(dir, list_disk_folder);
    const std::string count = std::to_string(below);
    if (!hasOwn && below != 0)
        return fail(failure, kExitRefused,
                    dir + ": no STI file in this folder, but " + count + " in its subfolders (use --recursive)");
    if (!hasOwn)
        return fail(failure, kExitRefused, dir + ": a folder without STI files (no name ends in .sti, in any case)");
    if (below == 1) add_note(notes, dir + ": 1 STI file in subfolders is left out (use --recursive)");
    if (below > 1) add_note(notes, dir + ": " + count + " STI files in subfolders are left out (use --recursive)");
    return true;
}

}  // namespace

bool is_folder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::status(fs_path(path), ec));
}

bool expand_sti_folders(const std::vector<std::string>& inputs, std::vector<BatchInput>* files, Notes* notes,
                        Failure* failure) {
    for (const std::string& input : inputs) {
        if (!is_folder(input)) {
            files->push_back({input, ""});
            continue;
        }
        std::vector<std::string> own;
        std::error_code ec;
        const auto wanted = [](const std::string& path, const std::string& name) {
            return is_sti_name(name) && is_regular_file(path);
        };
        if (!list_folder(input, wanted, &own, &ec))
            return fail(failure, kExitIo, input + ": cannot list the folder: " + ec.message());
        if (!tell_of_subfolders(input, !own.empty(), notes, failure)) return false;
        for (const std::string& path : own) files->push_back({path, ""});
    }
    return true;
}

bool expand_sti_trees(const std::vector<std::string>& inputs, std::vector<BatchInput>* files, Failure* failure) {
    return expand_trees(inputs, find_sti_files, kNoStiFileInTree, files, failure);
}

bool holds_exports(const std::string& dir) {
    // A manifest of its own takes precedence: such a folder stays a single input even when its
    // subfolders hold manifests too.
    return is_folder(dir) && !is_regular_file(join_path(dir, kManifestName)) && !folders_with_manifest(dir).empty();
}

std::vector<BatchInput> expand_export_folders(const std::vector<std::string>& inputs) {
    std::vector<BatchInput> folders;
    for (const std::string& input : inputs) {
        if (!holds_exports(input)) {
            folders.push_back({input, ""});
            continue;
        }
        for (const std::string& inside : folders_with_manifest(input)) folders.push_back({inside, ""});
    }
    return folders;
}

bool expand_export_trees(const std::vector<std::string>& inputs, std::vector<BatchInput>* folders, Failure* failure) {
    return expand_trees(inputs, find_exports, kNoExportInTree, folders, failure);
}

}  // namespace sticonv
