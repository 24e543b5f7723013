// The pages of a parsed indexed file as a document lays them out: the
// table's sub-images of an ETRLE file, or the one picture of an
// uncompressed file at offsets 0, 0.
#ifndef STI_SPRITE_SPRITE_PAGES_H
#define STI_SPRITE_SPRITE_PAGES_H

#include <stdint.h>

#include <string>
#include <vector>

#include "c_block.h"
#include "sprite_layout.h"
#include "sprite_open.h"
#include "sti/sti.h"

namespace sti_sprite {

struct SpritePage {
    uint16_t width;
    uint16_t height;
    int32_t x;  // signed offsets from the origin
    int32_t y;

    bool empty() const { return width == 0 || height == 0; }
};

// `image` must be a parsed indexed file.
uint32_t sprite_page_count(const StiImage& image);
SpritePage sprite_page(const StiImage& image, uint32_t index);

// Where the page's layer sits: an empty page keeps a 1 x 1 layer.
PagePlacement page_placement(const SpritePage& page);

// Every page's placement, and the canvas that holds them all.
SpriteCanvas sprite_canvas(const StiImage& image, std::vector<PagePlacement>* placements);

// Decodes page `index` into a new block of width x height indices; on
// failure *error says which page and why.
bool decode_sprite_page(const StiImage& image, uint32_t index, CBlock* indices, std::string* error);

// Empty when a width x height picture can be opened (kMaxPagePixels), else
// why not, naming it `what`.
std::string check_picture_size(const std::string& what, uint32_t width, uint32_t height);

// Empty when the layers of `count` pages (their placed sizes) hold at most
// kMaxSpritePixels in all; else a message naming the file and the total.
std::string check_sprite_pixels(const std::string& path, const PagePlacement* pages, size_t count);

}  // namespace sti_sprite

#endif
