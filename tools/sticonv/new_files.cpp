/*
 * Collects an export's files under temporary names and then renames them into place in one pass.
 * Each addition goes through start, which appends to the names and the files together, so one
 * index serves both lists, as the failure message in place needs.
 */
#include "new_files.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "paths.h"

namespace sticonv {

namespace fs = std::filesystem;

NewFiles::NewFiles(std::string dir) : dir_(std::move(dir)) {}

bool NewFiles::add(const std::string& name, const Bytes& bytes, Failure* failure) {
    TemporaryFile* file = start(name, failure);
    return file != nullptr && file->write(bytes.data(), bytes.size(), failure) && file->finish(failure);
}

// The source is looked up after start has grown the vector, because growth may move the elements;
// index must belong to a file added earlier.
bool NewFiles::add_copy(const std::string& name, size_t index, Failure* failure) {
    TemporaryFile* file = start(name, failure);
    return file != nullptr && file->copy_from(files_[index], failure) && file->finish(failure);
}

bool NewFiles::place(Failure* failure) {
    if (!check_targets(failure)) return false;
    for (size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].place(failure)) continue;
        // With files a, b and c and a failure at b, i is 1 and the message ends "a is new, b to c
        // are as they were".
        failure->message += "; the export stopped part-way: ";
        if (i > 0) failure->message += span(0, i) + (i == 1 ? " is new, " : " are new, ");
        failure->message += span(i, files_.size()) + (files_.size() - i == 1 ? " is as it was" : " are as they were");
        return false;
    }
    return true;
}

// A folder (or anything else but a file or a link) under a name the export
// writes would stop the renames part-way.
bool NewFiles::check_targets(Failure* failure) const {
    // With an error code the status call does not throw; a name whose status cannot be read passes
    // here and is left to the rename.
    std::error_code ec;
    for (const TemporaryFile& file : files_) {
        const fs::file_status status = fs::symlink_status(fs_path(file.target()), ec);
        if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_symlink(status))
            return fail(failure, kExitRefused, file.target() + ": exists and is not a file; nothing was replaced");
    }
    return true;
}

TemporaryFile* NewFiles::start(const std::string& name, Failure* failure) {
    names_.push_back(name);
    files_.emplace_back();
    return files_.back().create(join_path(dir_, name), failure) ? &files_.back() : nullptr;
}

// "first to last" of the files [from, to), or the one name.
std::string NewFiles::span(size_t from, size_t to) const {
    return to - from == 1 ? names_[from] : names_[from] + " to " + names_[to - 1];
}

}  // namespace sticonv
