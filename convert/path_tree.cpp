#include "path_tree.h"

namespace sticonv {

namespace {

// The parts of `path` between its '/'; empty parts kept.
std::vector<std::string> split_parts(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) return parts;
        start = slash + 1;
    }
}

}  // namespace

bool PathTree::add(const std::string& path, std::string* error) {
    const std::vector<std::string> parts = split_parts(path);
    for (const std::string& part : parts) {
        if (!part.empty() && part != "." && part != "..") continue;
        *error = "\"" + path +
                 "\" is not a relative path of a file: its parts must be names, not empty, \".\" or \"..\".";
        return false;
    }
    // Each folder on the way, then the file in the last one.
    std::string folder;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const EntryKind kind = last ? EntryKind::kFile : EntryKind::kFolder;
        std::map<std::string, EntryKind>& entries = folders_[folder];
        const auto placed = entries.emplace(parts[i], kind);
        const std::string below = folder.empty() ? parts[i] : folder + "/" + parts[i];
        if (placed.first->second != kind) {
            *error = "\"" + below + "\" is named both as a file and as a folder.";
            return false;
        }
        folder = below;
    }
    return true;
}

bool PathTree::list(const std::string& path, const std::string& relative, std::vector<FolderEntry>* entries,
                    Failure* failure) const {
    const auto folder = folders_.find(relative);
    if (folder == folders_.end()) return fail(failure, kExitIo, path + ": cannot list the folder: no such folder");
    entries->clear();
    for (const auto& entry : folder->second) entries->push_back({entry.first, entry.second});
    return true;
}

}  // namespace sticonv
