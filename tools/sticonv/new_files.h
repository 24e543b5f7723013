// The files of one export, each written whole under a temporary name in
// the export's folder as it is made, then placed together: renamed over
// the folder's files in the order added. Until then the folder is as it
// was, and files not placed are removed when this goes.
#ifndef STICONV_NEW_FILES_H
#define STICONV_NEW_FILES_H

#include <stddef.h>

#include <string>
#include <vector>

#include "failure.h"
#include "file_io.h"
#include "temporary_file.h"

namespace sticonv {

class NewFiles {
public:
    explicit NewFiles(std::string dir);

    // DIR/NAME with `bytes`, written under its temporary name.
    bool add(const std::string& name, const Bytes& bytes, Failure* failure);

    // A copy of the file added `index`-th, under another name.
    bool add_copy(const std::string& name, size_t index, Failure* failure);

    size_t count() const { return files_.size(); }

    // Renames every file into place, in the order added. Anything but a
    // file under one of the names is refused before the first rename; when
    // a rename still fails, the message says which files are new and which
    // are as they were.
    bool place(Failure* failure);

    // The names added, in order.
    const std::vector<std::string>& names() const { return names_; }

private:
    bool check_targets(Failure* failure) const;
    TemporaryFile* start(const std::string& name, Failure* failure);
    std::string span(size_t from, size_t to) const;

    std::string dir_;
    std::vector<std::string> names_;
    std::vector<TemporaryFile> files_;
};

}  // namespace sticonv

#endif
