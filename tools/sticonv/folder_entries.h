// The entries of one folder as a walk through a tree of folders sees them:
// a folder entry is a real folder, never a link to one (a symbolic link, or
// on Windows a junction or another reparse point that stands for another
// name), so a walk neither leaves the tree nor goes round in a loop. What
// calls the system is in folder_entries_posix.cpp and folder_entries_win.cpp.
#ifndef STICONV_FOLDER_ENTRIES_H
#define STICONV_FOLDER_ENTRIES_H

#include <string>
#include <vector>

#include "failure.h"
#include "tree_walk.h"

namespace sticonv {

// The entries of `dir` ("." and ".." left out), sorted by name. A folder
// that cannot be listed is an input/output failure naming it.
bool list_entries(const std::string& dir, std::vector<FolderEntry>* entries, Failure* failure);

// list_entries as the core's walk lists a folder (tree_walk.h).
inline bool list_disk_folder(const std::string& path, const std::string&, std::vector<FolderEntry>* entries,
                             Failure* failure) {
    return list_entries(path, entries, failure);
}

}  // namespace sticonv

#endif
