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

namespace sticonv {

enum class EntryKind {
    kFile,    // a regular file, or a link to one (reading it follows the link)
    kFolder,  // a folder that is not a link
    kOther,   // a link to a folder, a broken link, a device, a FIFO
};

struct FolderEntry {
    std::string name;  // UTF-8, without the folder
    EntryKind kind;
};

// The entries of `dir` ("." and ".." left out), sorted by name. A folder
// that cannot be listed is an input/output failure naming it.
bool list_entries(const std::string& dir, std::vector<FolderEntry>* entries, Failure* failure);

}  // namespace sticonv

#endif
