// A file's bytes from a sprite document (sprite_document.h says what it
// holds and which rules a save applies). Nothing here writes files or
// keeps state; every failure is an answer with a message for the user,
// never an exception.
#ifndef STI_SPRITE_SAVE_H
#define STI_SPRITE_SAVE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "sprite_document.h"

namespace sti_sprite {

// Whether an image of these facts is saved as a 16-bit picture (its
// sti-form is "rgb565"), whatever its mode; else it is saved as a sprite
// of its layers. A front end asks before it gathers the pixels: a 16-bit
// save needs the composed picture, a sprite save each layer's pixels.
bool saves_as_16bit(const std::vector<SpriteFact>& imageFacts);

// Why the document cannot be saved, judged without its pixels: its mode,
// its colour map, its layers' number, kinds, sizes and offsets, the 16-bit
// canvas's size, the kept application data; empty when nothing stops it.
// A front end asks before it reads any pixel, so that a layer no file can
// hold is refused before it is read; save_sprite asks again.
std::string check_sprite_save(const SpriteDocument& document);

// The file's bytes: a sprite of every layer in stack order (bottom first)
// at its offsets from the origin, or the 16-bit picture, with what the
// facts kept. True with *file and *warnings (one line for each thing the
// save leaves out or fills in, to show the user once the file is written);
// false with *error the refusal (check_sprite_save's, a pixel that cannot
// be written, the codec's, or "Out of memory."), *file and *warnings
// empty.
bool save_sprite(const SpriteDocument& document, std::vector<uint8_t>* file, std::vector<std::string>* warnings,
                 std::string* error);

// What a front end tells the user when its editor refuses to keep the fact
// `name` of an opened document (of layer `layer` for a layer's fact): the
// part of the file that fact holds, as the GIMP plug-ins say it.
std::string fact_not_kept_message(const std::string& name, uint32_t layer);

}  // namespace sti_sprite

#endif
