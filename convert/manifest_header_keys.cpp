// The manifest's header keys put into the file import writes.
#include "sti_manifest.h"

namespace sticonv {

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
