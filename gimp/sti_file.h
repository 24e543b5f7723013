// STI files on disk: read and parsed whole for loading, written whole for
// saving. A save goes to a temporary file beside the target, renamed over
// it only when complete, so a failed save leaves the old file as it was.
#ifndef GIMP_STI_STI_FILE_H
#define GIMP_STI_STI_FILE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "sti/sti.h"

namespace gimp_sti {

// A parsed file and its header as read (kept for the bytes no reader
// interprets); releases the record on scope exit.
struct LoadedSti {
    StiImage image{};
    uint8_t header[STI_HEADER_SIZE] = {};

    LoadedSti() = default;
    ~LoadedSti() { sti_free(&image); }
    LoadedSti(const LoadedSti&) = delete;
    LoadedSti& operator=(const LoadedSti&) = delete;

    bool isRgb565() const { return (image.flags & STI_RGB) != 0; }
    bool isEtrle() const { return !isRgb565() && (image.flags & STI_ETRLE) != 0; }
};

// Reads and parses the file at `path` into *sti (which must be fresh); on
// failure *error holds the system's or the codec's message.
bool load_sti_file(const char* path, LoadedSti* sti, std::string* error);

// Writes `size` bytes to `path` through a temporary file beside it.
bool write_whole_file(const char* path, const uint8_t* data, size_t size, std::string* error);

}  // namespace gimp_sti

#endif
