// The application data as facts. When a file of more than one page holds
// exactly 16 bytes of application data for each page, each page's record
// is kept with its layer (sti-app-record), the image marked as keeping its
// block per page (sti-app-records), so that a layer added, removed or
// moved takes its record along and the save writes the records in the
// saved layer order (also for an image without the marker whose layers
// carry records: layers copied into a new image). The records are not
// interpreted. Any other block is kept whole with the image
// (sti-app-data), with the page count it came with (sti-app-pages), so
// that the save can say when the layers no longer number the same.
#ifndef STI_SPRITE_APP_DATA_FACTS_H
#define STI_SPRITE_APP_DATA_FACTS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "app_data_block.h"
#include "sprite_document.h"

namespace sti_sprite {

// Whether a block of `size` bytes in a file of `pageCount` pages is kept
// per page.
bool app_data_per_page(uint64_t size, uint32_t pageCount);

// Adds the opened file's `size` bytes of application data to the facts of
// `document`, whose layers (bottom first) are its pages in table order.
void keep_app_data(const uint8_t* appData, uint32_t size, SpriteDocument* document);

// What the document keeps of its application data, `whole` being the block
// kept whole (sti-app-data, empty when none), and what its layers carry.
ImageAppData image_app_data(const SpriteDocument& document, const std::vector<uint8_t>& whole);
std::vector<LayerAppRecord> layer_records(const SpriteDocument& document);

}  // namespace sti_sprite

#endif
