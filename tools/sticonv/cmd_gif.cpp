// gif: the pages of a file as an animation. Each frame is a page's indices
// at its offsets (the two preserved fields as signed x and y) on a canvas
// that holds every frame; GIF is itself 256-colour indexed, so every frame
// is exact.
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "commands.h"
#include "picture/gif_write.h"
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

// GIF counts delays in hundredths of a second; most viewers play anything
// shorter than two of them slowly, so that is the shortest.
uint16_t delay_centiseconds(uint32_t milliseconds) {
    const uint32_t rounded = (milliseconds + 5) / 10;
    return (uint16_t)std::max<uint32_t>(rounded, 2);
}

bool encode_frames(const ParsedSti& sti, const std::string& path, const std::vector<uint32_t>& pages,
                   const Canvas& canvas, uint32_t delayMs, Bytes* gif, std::string* warning, Failure* failure) {
    picture::GifWriter writer;
    std::string error;
    // Both sides checked against 30000 by the caller.
    if (!writer.begin((uint16_t)canvas.width(), (uint16_t)canvas.height(), sti.image.palette,
                      delay_centiseconds(delayMs), &error))
        return fail(failure, kExitIo, path + ": " + error);
    for (uint32_t index : pages) {
        const PageEntry page = page_entry(sti, index);
        Bytes indices;
        if (!decode_page(sti, index, path, &indices, failure)) return false;
        const uint16_t left = (uint16_t)((int16_t)page.preserved1 - canvas.left);
        const uint16_t top = (uint16_t)((int16_t)page.preserved2 - canvas.top);
        if (!writer.add_frame(left, top, page.width, page.height, indices.data(), &error))
            return fail(failure, kExitIo, path + ": page " + std::to_string(index) + ": " + error);
    }
    return writer.finish(gif, warning, &error) || fail(failure, kExitIo, path + ": " + error);
}

}  // namespace

bool write_gif(const std::string& path, const std::string& outPath, const GifOptions& options, Failure* failure,
               Notes* notes) {
    ParsedSti sti;
    std::vector<uint32_t> pages;
    if (!load_sti(path, &sti, failure) ||
        !list_shown_pages(sti, path, options.firstPage, options.lastPage, &pages, failure))
        return false;
    Canvas canvas;
    for (uint32_t index : pages) canvas.add(page_entry(sti, index));
    if (!check_shown_size(sti, path, pages, (uint64_t)canvas.width(), (uint64_t)canvas.height(),
                          "the frames at their offsets need a canvas of", failure))
        return false;
    Bytes gif;
    std::string warning;
    if (!encode_frames(sti, path, pages, canvas, options.delayMs, &gif, &warning, failure) ||
        !write_file(outPath, gif.data(), gif.size(), failure))
        return false;
    if (!warning.empty()) add_note(notes, outPath + ": " + warning);
    // list_shown_pages refuses a range that starts past the last page.
    const uint32_t last = page_count(sti) - 1;
    if (options.rangeGiven && options.lastPage > last)
        add_note(notes, path + ": --pages " + std::to_string(options.firstPage) + "-" +
                            std::to_string(options.lastPage) + " goes past the last page, " + std::to_string(last) +
                            "; shown: pages " + std::to_string(options.firstPage) + " to " + std::to_string(last));
    return true;
}

}  // namespace sticonv
