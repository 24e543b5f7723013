// Folders the converter makes for its output, and takes away again when
// nothing could be written into them.
#ifndef STICONV_FOLDERS_H
#define STICONV_FOLDERS_H

#include <string>
#include <vector>

#include "failure.h"

namespace sticonv {

// Folders made here, outermost first.
using MadeFolders = std::vector<std::string>;

// Makes `dir` and every missing folder above it, adding each one made to
// *made. A part that exists and is not a folder, or a folder that cannot
// be made, is a failure naming it (what was made stays listed in *made).
bool make_folders(const std::string& dir, MadeFolders* made, Failure* failure);

// Removes the folders of `made` that are empty, innermost first.
void remove_empty_folders(const MadeFolders& made);

// The last part of a path, trailing separators ignored ("a/b/" -> "b").
std::string last_part(const std::string& path);

}  // namespace sticonv

#endif
