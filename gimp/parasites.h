// A sprite document's facts (sprite/sprite_document.h) as GIMP parasites of
// the same names, persistent so that they survive an XCF save and come
// back into the STI file on export.
#ifndef GIMP_STI_PARASITES_H
#define GIMP_STI_PARASITES_H

#include <libgimp/gimp.h>

#include <string>
#include <vector>

#include "sprite_document.h"

namespace gimp_sti {

// Attaches each fact to the image, or to the layer when `isImage` is
// false; false with *refused naming the first fact GIMP did not take.
bool attach_facts(gint32 item, bool isImage, const std::vector<sti_sprite::SpriteFact>& facts,
                  std::string* refused);

// Every parasite the image (or layer) carries, as facts.
std::vector<sti_sprite::SpriteFact> read_facts(gint32 item, bool isImage);

}  // namespace gimp_sti

#endif
