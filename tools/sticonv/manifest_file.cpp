// The manifest as a file in a folder, and its header keys put into the
// file import writes.
#include "manifest.h"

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

bool apply_header_keys(const Manifest& manifest, uint8_t* written, uint64_t size, std::string* error) {
    if (!manifest.unpackedSize && !manifest.extraFlags && !manifest.headerBytes) return true;
    // What the writer stored stands for every part the manifest leaves out.
    StiPreservedHeader kept;
    char message[256] = "";
    bool ok = sti_read_preserved_header(written, size, &kept, message, sizeof message) == 1;
    if (ok && manifest.unpackedSize) kept.unpackedSize = *manifest.unpackedSize;
    if (ok && manifest.extraFlags) kept.flags = *manifest.extraFlags;
    if (ok && manifest.headerBytes) {
        const std::vector<uint8_t>& bytes = *manifest.headerBytes;
        for (size_t i = 0; i < bytes.size() && i < STI_KEPT_BYTES_MAX; ++i) kept.bytes[i] = bytes[i];
    }
    ok = ok && sti_apply_preserved_header(&kept, written, size, message, sizeof message) == 1;
    if (!ok) *error = message;
    return ok;
}

}  // namespace sticonv
