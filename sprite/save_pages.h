// An indexed document as an ETRLE sprite: every layer a page in stack
// order (bottom first) at its offsets from the origin (sprite_layout.h),
// the colour map as the palette (palette_map.h), with what the open kept
// (kept_facts.h, app_data_facts.h).
#ifndef STI_SPRITE_SAVE_PAGES_H
#define STI_SPRITE_SAVE_PAGES_H

#include <stdint.h>

#include <string>
#include <vector>

#include "sprite_document.h"

namespace sti_sprite {

// What check_sprite_save refuses in an indexed document; empty when none.
std::string check_pages_save(const SpriteDocument& document);

// The file's bytes; *warnings gets a line for each thing the application
// data leaves out or fills in.
bool save_pages(const SpriteDocument& document, std::vector<uint8_t>* file, std::vector<std::string>* warnings,
                std::string* error);

}  // namespace sti_sprite

#endif
