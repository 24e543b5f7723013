// The lines import adds for what it decided about a page, each
// "PATH: what was decided" (failure.h's notes), none when there is nothing
// to tell.
#ifndef CONVERT_IMPORT_NOTES_H
#define CONVERT_IMPORT_NOTES_H

#include <stdint.h>

#include <string>

#include "failure.h"
#include "page_mapping.h"
#include "sti_manifest.h"

namespace sticonv {

// The line that tells how many partly transparent pixels of the PNG at
// `path` the rule for transparency decided (`how`: "transparent (alpha
// below 128) or opaque"); none when there were none.
void note_decided(const std::string& path, size_t decided, const char* how, Notes* notes);

// For the PNG at `path` mapped with `palette` (768 bytes):
//   "PATH: the PNG has no transparency (no alpha, no tRNS); 13739 pixels
//   of entry 0's colour (0, 0, 0) are taken as opaque",
//   "PATH: 37 pixels of 5 colours mapped to the nearest palette entries",
//   and the count of partly transparent pixels (note_decided).
void note_page_pixels(const std::string& path, const PixelCounts& counts, const uint8_t* palette, Notes* notes);

// For a PNG whose size is not the one its manifest page records (a page
// that records one):
//   "PATH: 40 x 80, the manifest's page was 47 x 92; its offsets are kept
//   (x -25, y -83): change x and y in sti.json if it grew to the left or
//   upwards".
void note_page_size(const std::string& path, const ManifestPage& page, uint16_t width, uint16_t height,
                    Notes* notes);

// Whether the header takes the size of the manifest's page: only one page,
// with a PNG, whose recorded size was the header's (a single sprite, a
// picture); a header of several pages' frames, or of another size, is
// the file's own and stays.
bool header_follows_page(const Manifest& manifest);

// "PATH: the header's size follows the page: 17 x 17", PATH the manifest.
void note_header_size(const std::string& manifestPath, uint16_t width, uint16_t height, Notes* notes);

}  // namespace sticonv

#endif
