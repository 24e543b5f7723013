// What export and import take as a batch: a folder given as input stands
// for the STI files in it (export) or the exported folders in it (import),
// so a game's folder and the folder its export made convert whole.
#ifndef STICONV_BATCH_INPUTS_H
#define STICONV_BATCH_INPUTS_H

#include <string>
#include <vector>

#include "failure.h"

namespace sticonv {

// Whether `name` ends in ".sti" in any case, as the game's files are named
// ("SMALLPORTRAITS.STI", "flame.sti").
bool is_sti_name(const std::string& name);

// Whether `path` is a folder (a link to one counts).
bool is_folder(const std::string& path);

// Export's inputs: each folder replaced by the STI files directly in it,
// sorted by name; files stay as given. A folder without any STI file, or
// one that cannot be read, is a failure naming it.
bool expand_sti_folders(const std::vector<std::string>& inputs, std::vector<std::string>* files, Failure* failure);

// Whether `dir` is the output of a batch export: no sti.json of its own,
// and at least one folder in it that holds one.
bool holds_exports(const std::string& dir);

// Import's inputs: each folder that holds_exports replaced by its folders
// that hold an sti.json, sorted by name; others stay as given.
std::vector<std::string> expand_export_folders(const std::vector<std::string>& inputs);

}  // namespace sticonv

#endif
