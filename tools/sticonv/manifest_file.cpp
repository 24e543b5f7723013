// The manifest as a file in a folder.
#include "manifest.h"

#include "file_io.h"

namespace sticonv {

namespace {

// The manifest is small text: 256 palette lines and a line per page.
const uint64_t kMaxManifestFile = 64u << 20;

}  // namespace

bool load_manifest(const std::string& dir, Manifest* manifest, Failure* failure) {
    const std::string path = join_path(dir, kManifestName);
    Bytes text;
    if (!read_file(path, kMaxManifestFile, &text, failure)) return false;
    std::string error;
    if (!read_manifest(std::string(text.begin(), text.end()), manifest, &error))
        return fail(failure, kExitRefused, path + ": " + error);
    return true;
}

}  // namespace sticonv
