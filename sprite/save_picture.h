// A document opened from a 16-bit file saved back in that form: its
// picture (the image composed by the editor to one RGB picture of the
// canvas's size), every pixel rounded to 5-6-5 by the codec, with what the
// open kept.
#ifndef STI_SPRITE_SAVE_PICTURE_H
#define STI_SPRITE_SAVE_PICTURE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "sprite_document.h"

namespace sti_sprite {

// What check_sprite_save refuses in a 16-bit document; empty when none.
std::string check_picture_save(const SpriteDocument& document);

// The file's bytes; *warnings names each layer whose record is not saved.
bool save_picture(const SpriteDocument& document, std::vector<uint8_t>* file, std::vector<std::string>* warnings,
                  std::string* error);

}  // namespace sti_sprite

#endif
