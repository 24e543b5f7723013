// The manifest as a file in a folder.
#include "manifest.h"

#include "file_io.h"

namespace sticonv {

bool load_manifest(const std::string& dir, Manifest* manifest, Failure* failure) {
    const std::string path = join_path(dir, kManifestName);
    Bytes text;
    return read_file(path, kMaxManifestFile, &text, failure) &&
           read_folder_manifest(dir, text.data(), text.size(), manifest, failure);
}

}  // namespace sticonv
