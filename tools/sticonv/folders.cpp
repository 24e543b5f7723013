#include "folders.h"

#include <filesystem>
#include <system_error>

namespace sticonv {

namespace fs = std::filesystem;

namespace {

// `path` without trailing separators ("/" stays).
std::string trimmed(const std::string& path) {
    std::string t = path;
    while (t.size() > 1 && t.back() == '/') t.pop_back();
    return t;
}

}  // namespace

bool make_folders(const std::string& dir, MadeFolders* made, Failure* failure) {
    // The missing folders from `dir` outwards, made outermost first.
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = fs::path(trimmed(dir)); !p.empty() && p != p.parent_path(); p = p.parent_path()) {
        const fs::file_status status = fs::status(p, ec);
        if (fs::is_directory(status)) break;
        if (fs::exists(status)) return fail(failure, kExitRefused, p.string() + ": exists and is not a folder");
        missing.push_back(p);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!fs::create_directory(*it, ec) && ec)
            return fail(failure, kExitIo, it->string() + ": cannot create the folder: " + ec.message());
        made->push_back(it->string());
    }
    return true;
}

void remove_empty_folders(const MadeFolders& made) {
    std::error_code ec;
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        if (fs::is_empty(*it, ec) && !ec) fs::remove(*it, ec);
    }
}

std::string last_part(const std::string& path) { return fs::path(trimmed(path)).filename().string(); }

}  // namespace sticonv
