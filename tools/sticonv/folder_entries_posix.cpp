// A folder's entries on POSIX systems: each entry's kind comes from its own
// status (lstat), so a link is seen as a link and never entered.
#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>

#include "file_io.h"
#include "folder_entries.h"

namespace sticonv {

namespace {

// Closes the folder on scope exit.
struct FolderHandle {
    DIR* dir;
    ~FolderHandle() {
        if (dir != nullptr) closedir(dir);
    }
};

// A link counts as a file when it leads to a regular file; a link to a
// folder, a broken one and everything else is passed over.
EntryKind entry_kind(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return EntryKind::kOther;
    if (S_ISDIR(info.st_mode)) return EntryKind::kFolder;
    if (S_ISREG(info.st_mode)) return EntryKind::kFile;
    if (S_ISLNK(info.st_mode) && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return EntryKind::kFile;
    return EntryKind::kOther;
}

}  // namespace

bool list_entries(const std::string& dir, std::vector<FolderEntry>* entries, Failure* failure) {
    entries->clear();
    FolderHandle folder{opendir(dir.c_str())};
    if (folder.dir == nullptr) return fail(failure, kExitIo, dir + ": cannot list the folder: " + strerror(errno));
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(folder.dir);
        if (entry == nullptr) break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries->push_back({name, entry_kind(join_path(dir, name))});
    }
    if (errno != 0) return fail(failure, kExitIo, dir + ": cannot list the folder: " + strerror(errno));
    std::sort(entries->begin(), entries->end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return true;
}

}  // namespace sticonv
