#include "sprite_layout.h"

#include <algorithm>

namespace sti_sprite {

namespace {

bool field_for_offset(int64_t offset, uint16_t* field) {
    if (offset < INT16_MIN || offset > INT16_MAX) return false;
    *field = (uint16_t)(int16_t)offset;
    return true;
}

}  // namespace

SpriteCanvas canvas_for_pages(const PagePlacement* pages, size_t count) {
    // The origin is always inside, so the bounds start there.
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    for (size_t i = 0; i < count; ++i) {
        const PagePlacement& p = pages[i];
        left = std::min<int64_t>(left, p.x);
        top = std::min<int64_t>(top, p.y);
        right = std::max<int64_t>(right, (int64_t)p.x + p.width);
        bottom = std::max<int64_t>(bottom, (int64_t)p.y + p.height);
    }
    SpriteCanvas canvas;
    canvas.width = (uint32_t)std::max<int64_t>(1, right - left);
    canvas.height = (uint32_t)std::max<int64_t>(1, bottom - top);
    canvas.originX = (int32_t)-left;
    canvas.originY = (int32_t)-top;
    return canvas;
}

int64_t origin_on_axis(const int32_t* guides, size_t guideCount, bool kept, int64_t keptPosition) {
    if (guideCount == 1) return guides[0];
    return kept ? keptPosition : 0;
}

bool fields_for_layer(int64_t layerX, int64_t layerY, int64_t originX, int64_t originY, uint16_t* preserved1,
                      uint16_t* preserved2, std::string* error) {
    const int64_t x = layerX - originX;
    const int64_t y = layerY - originY;
    if (field_for_offset(x, preserved1) && field_for_offset(y, preserved2)) return true;
    *error = "its offset from the origin (" + std::to_string(x) + ", " + std::to_string(y) +
             ") is outside what STI can store (-32768 to 32767)";
    return false;
}

}  // namespace sti_sprite
