/*
 * Expands the paths given to a batch into the files or folders to convert, looking one level deep.
 * Both directions list through list_folder, each with its own filter. Inputs keep their given
 * order, only the entries found within one folder are sorted, and repeated paths are not merged. A
 * folder that cannot be listed is a failure for export, while for import it counts as holding no
 * exports.
 */
#include "batch_inputs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "file_io.h"
#include "manifest.h"
#include "paths.h"

namespace sticonv {

namespace {

namespace fs = std::filesystem;

// Changes ASCII letters only, whatever the locale, so the bytes of other UTF-8 characters stay as
// they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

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

}  // namespace

bool is_sti_name(const std::string& name) {
    const std::string extension = ".sti";
    // Rejects a bare ".sti" and keeps the subtraction in the loop from going below zero.
    if (name.size() <= extension.size()) return false;
    for (size_t i = 0; i < extension.size(); ++i) {
        if (lower(name[name.size() - extension.size() + i]) != extension[i]) return false;
    }
    return true;
}

bool is_folder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::status(fs_path(path), ec));
}

bool expand_sti_folders(const std::vector<std::string>& inputs, std::vector<std::string>* files, Failure* failure) {
    for (const std::string& input : inputs) {
        if (!is_folder(input)) {
            // A path that does not exist is no folder either, so it passes through here unchanged.
            files->push_back(input);
            continue;
        }
        // The list may already hold paths from earlier inputs, so only its growth shows whether
        // this folder gave any.
        const size_t before = files->size();
        std::error_code ec;
        const auto wanted = [](const std::string& path, const std::string& name) {
            return is_sti_name(name) && is_regular_file(path);
        };
        if (!list_folder(input, wanted, files, &ec))
            return fail(failure, kExitIo, input + ": cannot list the folder: " + ec.message());
        if (files->size() == before)
            return fail(failure, kExitRefused, input + ": a folder without STI files (no name ends in .sti, in any case)");
    }
    return true;
}

bool holds_exports(const std::string& dir) {
    // A manifest of its own takes precedence: such a folder stays a single input even when its
    // subfolders hold manifests too.
    return is_folder(dir) && !is_regular_file(join_path(dir, kManifestName)) && !folders_with_manifest(dir).empty();
}

std::vector<std::string> expand_export_folders(const std::vector<std::string>& inputs) {
    std::vector<std::string> folders;
    for (const std::string& input : inputs) {
        if (!holds_exports(input)) {
            folders.push_back(input);
            continue;
        }
        const std::vector<std::string> inside = folders_with_manifest(input);
        folders.insert(folders.end(), inside.begin(), inside.end());
    }
    return folders;
}

}  // namespace sticonv
