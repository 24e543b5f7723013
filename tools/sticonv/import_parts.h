// What import does alike for both forms it writes: reading a page's PNG and
// the application data from the folder, and finishing the file the codec
// wrote with the manifest's header keys.
#ifndef STICONV_IMPORT_PARTS_H
#define STICONV_IMPORT_PARTS_H

#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "failure.h"
#include "file_io.h"
#include "manifest.h"
#include "page_png.h"

namespace sticonv {

// A block from the codec, which allocates with the C allocator.
struct FreeDeleter {
    void operator()(uint8_t* p) const { free(p); }
};
using CBlock = std::unique_ptr<uint8_t, FreeDeleter>;

// The line that tells how many partly transparent pixels of the PNG at
// `path` the rule for transparency decided (`how`: "transparent (alpha
// below 128) or opaque"); none when there were none.
void note_decided(const std::string& path, size_t decided, const char* how, Notes* notes);

// Reads and decodes the PNG at `path`, a regular file (not a link, device
// or FIFO); the failure names it.
bool load_png(const std::string& path, PngImage* png, Failure* failure);

// The manifest's application data file in `dir`, a regular file as the
// PNGs, read up to 4 GiB; empty when it names none.
bool load_app_data(const std::string& dir, const Manifest& manifest, Bytes* appData, Failure* failure);

// Puts the manifest's header keys into `file` (`size` bytes, as the codec's
// writer made it) and writes it to `outPath`.
bool finish_file(const Manifest& manifest, uint8_t* file, uint64_t size, const std::string& outPath,
                 Failure* failure);

// import of a 16-bit RGB manifest (import_manifest hands it on).
bool import_rgb16(const std::string& dir, const Manifest& manifest, const std::string& outPath, Notes* notes,
                  Failure* failure);

}  // namespace sticonv

#endif
