#include "gif_frames.h"

#include <algorithm>

#include "shown_pages.h"

namespace sticonv {

namespace {

// Where the frames lie: the smallest box around every page at its offsets.
struct Canvas {
    int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;

    void add(const PageEntry& page) {
        const int64_t x = (int16_t)page.preserved1, y = (int16_t)page.preserved2;
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + page.width);
        bottom = std::max(bottom, y + page.height);
    }
    int64_t width() const { return right - left; }
    int64_t height() const { return bottom - top; }
};

}  // namespace

uint16_t delay_centiseconds(uint32_t milliseconds) {
    // At most (655350 + 5) / 10 = 65535 for a delay the options take.
    const uint32_t rounded = (milliseconds + 5) / 10;
    return (uint16_t)std::min<uint32_t>(std::max<uint32_t>(rounded, 2), 65535);
}

bool plan_gif(const ParsedSti& sti, const std::string& path, const GifOptions& options, GifPlan* plan,
              Notes* notes, Failure* failure) {
    std::vector<uint32_t> pages;
    if (!list_shown_pages(sti, path, options.firstPage, options.lastPage, &pages, failure)) return false;
    Canvas canvas;
    for (uint32_t index : pages) canvas.add(page_entry(sti, index));
    if (!check_shown_size(sti, path, pages, (uint64_t)canvas.width(), (uint64_t)canvas.height(),
                          "the frames at their offsets need a canvas of", failure))
        return false;
    // Both sides within 30000 now, and every frame inside the canvas.
    plan->width = (uint16_t)canvas.width();
    plan->height = (uint16_t)canvas.height();
    plan->delay = delay_centiseconds(options.delayMs);
    plan->frames.clear();
    for (uint32_t index : pages) {
        const PageEntry page = page_entry(sti, index);
        const uint16_t left = (uint16_t)((int16_t)page.preserved1 - canvas.left);
        const uint16_t top = (uint16_t)((int16_t)page.preserved2 - canvas.top);
        plan->frames.push_back({index, left, top, page.width, page.height});
    }
    // list_shown_pages refuses a range that starts past the last page.
    const uint32_t last = page_count(sti) - 1;
    if (options.rangeGiven && options.lastPage > last)
        add_note(notes, path + ": --pages " + std::to_string(options.firstPage) + "-" +
                            std::to_string(options.lastPage) + " goes past the last page, " + std::to_string(last) +
                            "; shown: pages " + std::to_string(options.firstPage) + " to " + std::to_string(last));
    return true;
}

}  // namespace sticonv
