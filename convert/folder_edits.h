// The edits a front end makes to an exported folder's manifest, each as a
// user makes it by hand in sti.json: pages given a PNG of their own,
// added, removed and moved with everything the manifest keeps of them
// (their size, offsets and application data record), offsets changed.
// None of them judges the manifest that results: import does, as it judges
// a folder edited by hand (read_manifest, and the rules of import_run.h).
#ifndef CONVERT_FOLDER_EDITS_H
#define CONVERT_FOLDER_EDITS_H

#include <stdint.h>

#include <functional>
#include <string>

#include "sti_manifest.h"

namespace sticonv {

// Whether `name` is a file of the folder: one the front end holds or
// gave, whatever the manifest says.
using HeldFile = std::function<bool(const std::string& name)>;

// The name of a new PNG for page `index`: "page-NNNNN.png", NNNNN the
// index in 5 digits or the first number above it that names neither a
// file the manifest names nor a file of the folder.
std::string new_png_name(const Manifest& manifest, uint32_t index, const HeldFile& held);

// Whether page `page`'s PNG is its own: it has one, and no other page and
// no application data file of the manifest names that file.
bool has_own_png(const Manifest& manifest, uint32_t page);

// A page with the PNG `png` and offsets x and y (-32768 to 32767) at
// `position` (at most the page count); it records no size and no record.
void insert_page(Manifest* manifest, uint32_t position, const std::string& png, int32_t x, int32_t y);

// Page `page` (below the page count) taken out, with its record.
void remove_page(Manifest* manifest, uint32_t page);

// Page `from` (below the page count), with all the manifest keeps of it,
// moved so that it becomes page `to` (below the page count).
void move_page(Manifest* manifest, uint32_t from, uint32_t to);

// Offsets x and y (-32768 to 32767) of page `page`.
void set_offsets(Manifest* manifest, uint32_t page, int32_t x, int32_t y);

}  // namespace sticonv

#endif
