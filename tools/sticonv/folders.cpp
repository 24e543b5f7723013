/*
 * Walks a path outwards to find which folders are missing, makes them from the outside in, and can
 * later undo that from the inside out. The list filled by make_folders is what
 * remove_empty_folders takes.
 */
#include "folders.h"

#include <filesystem>
#include <system_error>

#include "paths.h"

namespace sticonv {

namespace fs = std::filesystem;

namespace {

// `path` without trailing separators ("/" stays).
std::string trimmed(const std::string& path) {
    std::string t = path;
    while (t.size() > 1 && is_separator(t.back())) t.pop_back();
    return t;
}

}  // namespace

bool make_folders(const std::string& dir, MadeFolders* made, Failure* failure) {
    // The missing folders from `dir` outwards, made outermost first.
    std::vector<fs::path> missing;
    std::error_code ec;
    // Stops at an existing folder, at the empty path where a relative name ends, or at a root, its
    // own parent. With only "a" present, "a/b/c" lists "a/b/c" then "a/b". Untrimmed, "a/b/" would
    // have "a/b" as parent and be listed twice.
    for (fs::path p = fs_path(trimmed(dir)); !p.empty() && p != p.parent_path(); p = p.parent_path()) {
        const fs::file_status status = fs::status(p, ec);
        if (fs::is_directory(status)) break;
        if (fs::exists(status)) return fail(failure, kExitRefused, utf8_path(p) + ": exists and is not a folder");
        missing.push_back(p);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!fs::create_directory(*it, ec) && ec)
            return fail(failure, kExitIo, utf8_path(*it) + ": cannot create the folder: " + ec.message());
        made->push_back(utf8_path(*it));
    }
    return true;
}

void remove_empty_folders(const MadeFolders& made) {
    std::error_code ec;
    // An outer folder can become empty only once the inner one has gone.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        if (fs::is_empty(fs_path(*it), ec) && !ec) fs::remove(fs_path(*it), ec);
    }
}

std::string last_part(const std::string& path) { return utf8_path(fs_path(trimmed(path)).filename()); }

}  // namespace sticonv
