// sti.json in an exported folder on disk; the manifest itself, its text
// and its checks are the core's (sti_manifest.h).
#ifndef STICONV_MANIFEST_H
#define STICONV_MANIFEST_H

#include <string>

#include "failure.h"
#include "sti_manifest.h"

namespace sticonv {

// Reads and checks DIR/sti.json; the failure names the file.
bool load_manifest(const std::string& dir, Manifest* manifest, Failure* failure);

}  // namespace sticonv

#endif
