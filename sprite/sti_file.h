// STI files on disk, for front ends that open and save by path: read
// whole for open_sprite, written whole from save_sprite. A save goes to a
// temporary file beside the target, renamed over it only when complete, so
// a failed save leaves the old file as it was. POSIX only.
#ifndef STI_SPRITE_STI_FILE_H
#define STI_SPRITE_STI_FILE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "c_block.h"

namespace sti_sprite {

// A file's bytes, from the C allocator.
struct FileBytes {
    CBlock data;
    size_t size = 0;
};

// Reads the file at `path` (up to the most bytes an STI file can use; the
// format ignores any past them) into *bytes; on failure *error holds the
// system's message.
bool read_sti_file(const char* path, FileBytes* bytes, std::string* error);

// Writes `size` bytes to `path` through a temporary file beside it.
bool write_whole_file(const char* path, const uint8_t* data, size_t size, std::string* error);

}  // namespace sti_sprite

#endif
