#include "sprite_document.h"

namespace sti_sprite {

uint32_t bytes_per_pixel(SpritePixels form) {
    switch (form) {
        case kPixelsIndexed:
            return 1;
        case kPixelsIndexedAlpha:
            return 2;
        case kPixelsRgb:
            return 3;
        default:
            return 0;
    }
}

const SpriteFact* find_fact(const std::vector<SpriteFact>& facts, const std::string& name) {
    for (const SpriteFact& fact : facts) {
        if (fact.name == name) return &fact;
    }
    return nullptr;
}

}  // namespace sti_sprite
