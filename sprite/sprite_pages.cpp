#include "sprite_pages.h"

namespace sti_sprite {

namespace {

bool is_etrle(const StiImage& image) { return (image.flags & STI_ETRLE) != 0; }

}  // namespace

uint32_t sprite_page_count(const StiImage& image) { return is_etrle(image) ? image.subImageCount : 1; }

SpritePage sprite_page(const StiImage& image, uint32_t index) {
    if (!is_etrle(image)) return SpritePage{image.width, image.height, 0, 0};
    const StiSubImage& e = image.subImages[index];
    return SpritePage{e.width, e.height, offset_from_field(e.preserved1), offset_from_field(e.preserved2)};
}

PagePlacement page_placement(const SpritePage& page) {
    if (page.empty()) return PagePlacement{page.x, page.y, 1, 1};
    return PagePlacement{page.x, page.y, page.width, page.height};
}

SpriteCanvas sprite_canvas(const StiImage& image, std::vector<PagePlacement>* placements) {
    const uint32_t count = sprite_page_count(image);
    placements->resize(count);
    for (uint32_t i = 0; i < count; ++i) (*placements)[i] = page_placement(sprite_page(image, i));
    return canvas_for_pages(placements->data(), count);
}

std::string check_picture_size(const std::string& what, uint32_t width, uint32_t height) {
    // Both at most 65535: the product fits 64 bits.
    if ((uint64_t)width * height <= kMaxPagePixels) return std::string();
    return what + " is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than this plug-in opens (" + std::to_string(kMaxPagePixels) + " pixels).";
}

std::string check_sprite_pixels(const std::string& path, const PagePlacement* pages, size_t count) {
    // At most 65535 pages of at most 65535 x 65535: the sum fits 64 bits.
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i) total += (uint64_t)pages[i].width * pages[i].height;
    if (total <= kMaxSpritePixels) return std::string();
    return "'" + path + "': its " + std::to_string(count) + " layers would hold " + std::to_string(total) +
           " pixels in all, more than this plug-in opens (" + std::to_string(kMaxSpritePixels) + " pixels).";
}

bool decode_sprite_page(const StiImage& image, uint32_t index, CBlock* indices, std::string* error) {
    const SpritePage page = sprite_page(image, index);
    const std::string name = "Page " + std::to_string(index);
    *error = check_picture_size(name, page.width, page.height);
    if (!error->empty()) return false;
    // At most kMaxPagePixels: fits size_t.
    const size_t count = (size_t)page.width * page.height;
    CBlock block = allocate_block(count);
    CBlock mask = allocate_block(count);
    if (!block || !mask) {
        *error = "Out of memory.";
        return false;
    }
    char message[256] = "";
    const int ok = is_etrle(image) ? sti_decode_sub(&image, index, block.get(), mask.get(), message, sizeof message)
                                   : sti_decode_indexed(&image, block.get(), mask.get(), message, sizeof message);
    if (!ok) {
        *error = name + ": " + message;
        return false;
    }
    *indices = std::move(block);
    return true;
}

}  // namespace sti_sprite
