// A sprite document from a file's bytes (sprite_document.h says what it
// holds). Nothing here reads files or keeps state; every failure is an
// answer with a message for the user, never an exception.
#ifndef STI_SPRITE_OPEN_H
#define STI_SPRITE_OPEN_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "sprite_document.h"

namespace sti_sprite {

// Opens the `size` bytes at `bytes` (the whole file; bytes past what the
// format holds are ignored). `fileName` is how messages name the file.
// True with *document (replaced whole) and *warnings (lines for the user,
// none today); false with *error the refusal: the codec's message for a
// damaged file ("Page 1: STI ETRLE row is wider than its sub-image."), a
// page or a whole sprite larger than a front end is asked to hold, or
// "Out of memory.".
bool open_sprite(const uint8_t* bytes, size_t size, const std::string& fileName, SpriteDocument* document,
                 std::vector<std::string>* warnings, std::string* error);

// The preview of an open dialog: the first non-empty page alone with its
// top-left corner at 0, 0 on a canvas of its size (a 1 x 1 transparent
// "Page 0 (empty)" when every page is empty), or a 16-bit file's picture;
// *fullWidth and *fullHeight get the canvas size open_sprite would give.
bool open_sprite_thumbnail(const uint8_t* bytes, size_t size, SpriteDocument* thumbnail, uint32_t* fullWidth,
                           uint32_t* fullHeight, std::string* error);

// The most pixels of one page (or 16-bit picture) an open decodes: it is
// held whole, so a tiny file that claims a 65535 x 65535 page must not take
// all of memory. 2^28 pixels (16384 x 16384) is far beyond any screen of
// the game.
const uint64_t kMaxPagePixels = (uint64_t)1 << 28;

// The most pixels all of a sprite's layers may hold together: pages that
// share one stream each become a layer of their own, so a small file could
// otherwise ask for far more than any memory holds.
const uint64_t kMaxSpritePixels = (uint64_t)1 << 31;

}  // namespace sti_sprite

#endif
