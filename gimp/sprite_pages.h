// The pages of a parsed indexed file as the plug-in lays them out: the
// table's sub-images of an ETRLE file, or the one picture of an
// uncompressed file at offsets 0, 0.
#ifndef GIMP_STI_SPRITE_PAGES_H
#define GIMP_STI_SPRITE_PAGES_H

#include <stdint.h>

#include <string>
#include <vector>

#include "c_block.h"
#include "sprite_layout.h"
#include "sti/sti.h"

namespace gimp_sti {

// Pixels of one page (or 16-bit picture) the plug-in decodes at once: it is
// held whole, with its mask and a band of layer rows, so a tiny file that
// claims a 65535 x 65535 page must not take all of memory. 2^28 pixels
// (16384 x 16384) is far beyond any screen of the game.
const uint64_t kMaxPagePixels = (uint64_t)1 << 28;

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

// Null when a width x height picture can be opened, else why not.
std::string check_picture_size(const std::string& what, uint32_t width, uint32_t height);

// The most pixels all of a sprite's layers may hold together: pages that
// share one stream each become a layer of their own, so a small file could
// otherwise ask GIMP for far more than any memory holds.
const uint64_t kMaxSpritePixels = (uint64_t)1 << 31;
// Empty when the layers of `count` pages (their placed sizes) hold at most
// kMaxSpritePixels in all; else a message naming the file and the total.
std::string check_sprite_pixels(const std::string& path, const PagePlacement* pages, size_t count);

}  // namespace gimp_sti

#endif
