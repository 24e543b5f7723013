// Trees of folders for export --recursive and import --recursive: the STI
// files anywhere below a folder, the exported folders anywhere below one,
// each with the place its output takes under the output folder. The walk
// sees the tree through a lister of folders: the disk's, where links to
// folders are passed over at every depth so that a walk stays inside its
// tree and ends (sticonv's folder_entries.h), or a list of a dropped
// folder's files (path_tree.h).
#ifndef CONVERT_TREE_WALK_H
#define CONVERT_TREE_WALK_H

#include <stddef.h>

#include <functional>
#include <string>
#include <vector>

#include "batch_plan.h"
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

// Lists the folder at `path` (`relative` to the walk's root: "" for the
// root, "A/B" below it) into *entries, in any order; a folder that cannot
// be listed is a failure naming it.
using ListFolder = std::function<bool(const std::string& path, const std::string& relative,
                                      std::vector<FolderEntry>* entries, Failure* failure)>;

// Whether `name` ends in ".sti" in any case, as the game's files are named
// ("SMALLPORTRAITS.STI", "flame.sti").
bool is_sti_name(const std::string& name);

// What export --recursive says of a tree without any STI file, after the
// tree's name and ": ".
const char kNoStiFileInTree[] = "no STI file in this folder or its subfolders (no name ends in .sti, in any case)";

// What import --recursive says of a tree without any exported folder.
const char kNoExportInTree[] = "no sti.json in this folder or its subfolders";

// Every STI file (a file whose name ends in .sti in any case) in `root`
// and in the folders below it: a folder's own files in name order, then
// its folders' in name order (names compared byte by byte). Each file's
// path is joined to `root`, its place is its folder relative to `root`. A
// folder that cannot be listed is a failure naming it.
bool find_sti_files(const std::string& root, const ListFolder& list, std::vector<BatchInput>* files,
                    Failure* failure);

// Every folder in or below `root` that holds an sti.json, `root` itself
// included, not looking inside such a folder; each one's place is the
// folder that holds it, relative to `root` ("" for `root` and the folders
// directly in it). A folder that cannot be listed is a failure naming it.
bool find_exports(const std::string& root, const ListFolder& list, std::vector<BatchInput>* folders,
                  Failure* failure);

// How many STI files the folders below `root` hold, at any depth; folders
// that cannot be listed count none.
size_t count_sti_files_below(const std::string& root, const ListFolder& list);

}  // namespace sticonv

#endif
