// What a save takes from the facts an open left: the application data, the
// header's size and the header bytes no reader interprets. A document
// without them (a new image) gets none, the canvas size and the writer's
// header.
//
// The header's size is kept, whatever the pages' sizes now, except in one
// case: an image opened from a file of one page whose header had that
// page's size, saved as one page, gives the header that page's new size
// (a resized single picture stays described by its header). An image
// from a file of several pages keeps its header even when it had the size
// of one of them.
#ifndef STI_SPRITE_KEPT_FACTS_H
#define STI_SPRITE_KEPT_FACTS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "sprite_document.h"
#include "sti/sti.h"

namespace sti_sprite {

struct KeptFacts {
    std::vector<uint8_t> appData;
    uint16_t headerWidth = 0;   // as opened, else the canvas's cut to 16 bits
    uint16_t headerHeight = 0;
    bool hasHeader = false;     // whether `header` holds the opened file's set
    StiPreservedHeader header{};
    bool headerFollowsPage = false;  // one page at open, of the header's size
};

// False, with *error set, only for application data too large for a file.
bool read_kept_facts(const SpriteDocument& document, KeptFacts* facts, std::string* error);

// The kept header set when it is of `form` (STI_FORM_INDEXED or
// STI_FORM_RGB16), else null: a file opened in one form and saved in the
// other keeps none.
const StiPreservedHeader* kept_header_of_form(const KeptFacts& facts, uint32_t form);

// The header's size for a save of `pageCount` pages whose first is
// firstWidth x firstHeight: that page's when the header follows it and it
// is not empty (a header of zero width or height cannot be written), else
// the kept size.
void header_size_to_save(const KeptFacts& facts, size_t pageCount, uint16_t firstWidth, uint16_t firstHeight,
                         uint16_t* width, uint16_t* height);

}  // namespace sti_sprite

#endif
