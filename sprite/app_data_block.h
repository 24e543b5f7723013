// Which application data block a save writes, from what the image and its
// layers hold (app_data_facts.h says where each is kept).
//
// A sprite save writes the layers' records, one per page in the saved
// layer order, when the image keeps its application data per page, and
// also when the image keeps no block of its own but a layer carries a
// record (layers copied into a new image, or an image whose marker was
// removed): a record is never dropped without a word. An image that keeps
// a block whole saves that block as it is, and names each layer whose
// record is therefore not saved. A 16-bit save writes one picture: the
// whole block, and every layer with a record named.
#ifndef STI_SPRITE_APP_DATA_BLOCK_H
#define STI_SPRITE_APP_DATA_BLOCK_H

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <string>
#include <vector>

namespace sti_sprite {

const uint32_t kAppRecordSize = 16;

// What a layer carries.
struct LayerAppRecord {
    std::string layerName;
    bool carried = false;  // the layer has a record parasite
    size_t size = 0;       // the parasite's size; a record is kAppRecordSize bytes
    std::array<uint8_t, kAppRecordSize> bytes{};  // the record, when the size is right
};

// What the image keeps.
struct ImageAppData {
    bool perPage = false;          // marked at open as keeping its block per page
    std::vector<uint8_t> whole;    // the block kept whole, empty when none
    bool knowsPageCount = false;   // whether the whole block's page count was kept
    uint64_t pageCount = 0;        // the page count the whole block came with
};

// The block for a sprite of `layers` (bottom first). *warnings gets one
// line for each thing the block leaves out or fills in: a layer without a
// usable record (saved as zeros), a record not saved, a block not saved,
// records saved for an image that kept none, or a whole block saved with
// another number of layers than it came with.
void app_data_for_sprite(const ImageAppData& image, const std::vector<LayerAppRecord>& layers,
                         std::vector<uint8_t>* block, std::vector<std::string>* warnings);

// The block for one flattened picture: the whole block; one line in
// *warnings for each layer whose record is not saved.
void app_data_for_picture(const ImageAppData& image, const std::vector<LayerAppRecord>& layers,
                          std::vector<uint8_t>* block, std::vector<std::string>* warnings);

}  // namespace sti_sprite

#endif
