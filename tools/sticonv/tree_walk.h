// Trees of folders for export --recursive and import --recursive: the STI
// files anywhere below a folder, the exported folders anywhere below one,
// each with the place its output takes under the output folder. Links to
// folders are passed over at every depth (folder_entries.h), so a walk
// stays inside its tree and ends.
#ifndef STICONV_TREE_WALK_H
#define STICONV_TREE_WALK_H

#include <stddef.h>

#include <string>
#include <vector>

#include "commands.h"
#include "failure.h"

namespace sticonv {

// Every STI file (a regular file whose name ends in .sti in any case) in
// `root` and in the folders below it: a folder's own files in name order,
// then its folders' in name order. Each file's place is its folder
// relative to `root`. A folder that cannot be listed is a failure naming it.
bool find_sti_files(const std::string& root, std::vector<BatchInput>* files, Failure* failure);

// Every folder in or below `root` that holds an sti.json, `root` itself
// included, not looking inside such a folder; each one's place is the
// folder that holds it, relative to `root` ("" for `root` and the folders
// directly in it). A folder that cannot be listed is a failure naming it.
bool find_exports(const std::string& root, std::vector<BatchInput>* folders, Failure* failure);

// How many STI files the folders below `root` hold, at any depth; folders
// that cannot be listed count none.
size_t count_sti_files_below(const std::string& root);

}  // namespace sticonv

#endif
