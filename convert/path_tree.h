// A tree of folders known only by the relative paths of its files, as a
// browser hands over a dropped folder ("Interface/RADIO.STI"), listed for
// the walks of tree_walk.h as the disk's folders are.
#ifndef CONVERT_PATH_TREE_H
#define CONVERT_PATH_TREE_H

#include <stddef.h>

#include <map>
#include <string>
#include <vector>

#include "failure.h"
#include "tree_walk.h"

namespace sticonv {

class PathTree {
public:
    // Adds the file at `path`, '/' between its parts. False, with *error
    // saying why, for a path that is empty, starts with '/', has an empty
    // part, a part "." or "..", or names a file that is also a folder of
    // another path. A path added again counts once.
    bool add(const std::string& path, std::string* error);

    // The folder at `relative` ("" for the root) as ListFolder lists it;
    // a folder the paths do not make is a failure naming `path`.
    bool list(const std::string& path, const std::string& relative, std::vector<FolderEntry>* entries,
              Failure* failure) const;

private:
    // Every folder the paths make, by its relative path, with its entries
    // by name.
    std::map<std::string, std::map<std::string, EntryKind>> folders_{{std::string(), {}}};
};

}  // namespace sticonv

#endif
