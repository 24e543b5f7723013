#include "tree_walk.h"

#include <algorithm>

#include "path_text.h"
#include "sti_manifest.h"

namespace sticonv {

namespace {

// Told of each folder: its path, its path relative to the root ("" for
// the root) and its entries; returns whether to enter its folders.
using Visit = std::function<bool(const std::string& path, const std::string& relative,
                                 const std::vector<FolderEntry>& entries)>;

char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

// Visits `path` and, depth first in name order, the folders below it that
// `visit` lets it enter. The depth is bounded: on disk by the length a
// path may have, since every folder is opened by its whole path; in a list
// of paths by its longest path. With
// `passOverUnlisted`, a folder below the root that cannot be listed is
// passed over; else it stops the walk with a failure.
bool walk(const std::string& path, const std::string& relative, const ListFolder& list, const Visit& visit,
          bool passOverUnlisted, Failure* failure) {
    std::vector<FolderEntry> entries;
    if (!list(path, relative, &entries, failure)) return passOverUnlisted && !relative.empty();
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    if (!visit(path, relative, entries)) return true;
    for (const FolderEntry& entry : entries) {
        if (entry.kind != EntryKind::kFolder) continue;
        const std::string below = relative.empty() ? entry.name : relative + "/" + entry.name;
        if (!walk(join_path(path, entry.name), below, list, visit, passOverUnlisted, failure)) return false;
    }
    return true;
}

bool is_sti_file(const FolderEntry& entry) { return entry.kind == EntryKind::kFile && is_sti_name(entry.name); }

// The folder that holds `relative`: "" for the root and its own folders.
std::string parent_of(const std::string& relative) {
    const size_t cut = relative.rfind('/');
    return cut == std::string::npos ? std::string() : relative.substr(0, cut);
}

}  // namespace

bool is_sti_name(const std::string& name) {
    const std::string extension = ".sti";
    if (name.size() <= extension.size()) return false;
    for (size_t i = 0; i < extension.size(); ++i) {
        if (lower(name[name.size() - extension.size() + i]) != extension[i]) return false;
    }
    return true;
}

bool find_sti_files(const std::string& root, const ListFolder& list, std::vector<BatchInput>* files,
                    Failure* failure) {
    const Visit collect = [files](const std::string& path, const std::string& relative,
                                  const std::vector<FolderEntry>& entries) {
        for (const FolderEntry& entry : entries)
            if (is_sti_file(entry)) files->push_back({join_path(path, entry.name), relative});
        return true;
    };
    return walk(root, "", list, collect, false, failure);
}

bool find_exports(const std::string& root, const ListFolder& list, std::vector<BatchInput>* folders,
                  Failure* failure) {
    const Visit collect = [folders](const std::string& path, const std::string& relative,
                                    const std::vector<FolderEntry>& entries) {
        for (const FolderEntry& entry : entries) {
            if (entry.kind != EntryKind::kFile || entry.name != kManifestName) continue;
            folders->push_back({path, parent_of(relative)});
            return false;
        }
        return true;
    };
    return walk(root, "", list, collect, false, failure);
}

size_t count_sti_files_below(const std::string& root, const ListFolder& list) {
    size_t count = 0;
    const Visit add = [&count](const std::string&, const std::string& relative,
                               const std::vector<FolderEntry>& entries) {
        for (const FolderEntry& entry : entries)
            if (!relative.empty() && is_sti_file(entry)) ++count;
        return true;
    };
    Failure ignored;
    walk(root, "", list, add, true, &ignored);
    return count;
}

}  // namespace sticonv
