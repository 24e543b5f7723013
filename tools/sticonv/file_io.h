// Whole files in and out. Output is written under a fresh temporary name
// beside the target (temporary_file.h) and renamed only when complete, so a
// failure never leaves a half-written file under the name asked for.
#ifndef STICONV_FILE_IO_H
#define STICONV_FILE_IO_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "byte_vector.h"
#include "failure.h"
#include "path_text.h"

namespace sticonv {

// Reads the whole file at `path`. A missing or unreadable file is an
// input/output failure; one longer than `limit` bytes is refused.
bool read_file(const std::string& path, uint64_t limit, Bytes* out, Failure* failure);

// Reads the file at `path` only when it is a regular file and not a link
// (no device, FIFO or link to elsewhere), as for the files a manifest
// names; one longer than `limit` bytes is refused before it is read.
bool read_regular_file(const std::string& path, uint64_t limit, Bytes* out, Failure* failure);

// Writes `size` bytes to a new temporary file beside `path`, then renames
// it to `path`, replacing any file there. On failure the temporary file is
// removed and what was at `path` stays.
bool write_file(const std::string& path, const uint8_t* data, size_t size, Failure* failure);

}  // namespace sticonv

#endif
