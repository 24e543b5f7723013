// The converter's manifest reader on any text: it either refuses with a
// message or gives a manifest that it writes and reads back unchanged.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sticonv::Manifest manifest;
    std::string error;
    if (!sticonv::read_manifest(std::string((const char*)data, size), &manifest, &error)) {
        if (error.empty()) abort();  // every refusal says why
        return 0;
    }
    // What the reader took, written, is read back to the same manifest.
    const std::string written = sticonv::write_manifest(manifest);
    sticonv::Manifest again;
    if (!sticonv::read_manifest(written, &again, &error)) abort();
    if (sticonv::write_manifest(again) != written) abort();
    return 0;
}
