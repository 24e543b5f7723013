// What export and import take as a batch: a folder given as input stands
// for the STI files in it (export) or the exported folders in it (import),
// so a game's folder and the folder its export made convert whole; with
// --recursive, for those anywhere below it (the core's tree_walk.h, on the
// disk's folders), so a game's whole tree does.
#ifndef STICONV_BATCH_INPUTS_H
#define STICONV_BATCH_INPUTS_H

#include <string>
#include <vector>

#include "commands.h"
#include "failure.h"
#include "tree_walk.h"

namespace sticonv {

// Whether `path` is a folder (a link to one counts).
bool is_folder(const std::string& path);

// Export's inputs: each folder replaced by the STI files directly in it,
// sorted by name; files stay as given. A folder without any STI file, or
// one that cannot be read, is a failure naming it, which tells of the STI
// files in its subfolders; a folder with some of its own adds a note of
// those it leaves out.
bool expand_sti_folders(const std::vector<std::string>& inputs, std::vector<BatchInput>* files, Notes* notes,
                        Failure* failure);

// export --recursive: each folder replaced by the STI files anywhere below
// it, each placed as in the tree. An input that is not a folder is a
// usage failure; a tree without any STI file is refused.
bool expand_sti_trees(const std::vector<std::string>& inputs, std::vector<BatchInput>* files, Failure* failure);

// Whether `dir` is the output of a batch export: no sti.json of its own,
// and at least one folder in it that holds one.
bool holds_exports(const std::string& dir);

// Import's inputs: each folder that holds_exports replaced by its folders
// that hold an sti.json, sorted by name; others stay as given.
std::vector<BatchInput> expand_export_folders(const std::vector<std::string>& inputs);

// import --recursive: each folder replaced by the exported folders in or
// below it, each placed as in the tree. An input that is not a folder is a
// usage failure; a tree without any sti.json is refused.
bool expand_export_trees(const std::vector<std::string>& inputs, std::vector<BatchInput>* folders, Failure* failure);

}  // namespace sticonv

#endif
