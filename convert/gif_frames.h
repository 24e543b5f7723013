// The animation gif makes of a file: the shown pages (shown_pages.h) as
// frames, each at its offsets (the two preserved fields as signed x and y)
// on a canvas that holds every frame, all with one delay, looping for
// ever. GIF is itself 256-colour indexed with one colour table, the file's
// palette, and index 0 transparent, so every frame is exact. The frames'
// pixels are the pages' indices (decode_page), made one at a time by the
// front end that encodes them.
#ifndef CONVERT_GIF_FRAMES_H
#define CONVERT_GIF_FRAMES_H

#include <stdint.h>

#include <string>
#include <vector>

#include "failure.h"
#include "sti_source.h"

namespace sticonv {

// gif's options. A range that goes past the last page shows the pages up
// to it, with a note that says so.
struct GifOptions {
    uint32_t delayMs = 100;    // per frame; rounded to 10 ms, at least 20 ms
    uint32_t firstPage = 0;    // table indices, both included
    uint32_t lastPage = 65535;
    bool rangeGiven = false;   // --pages given: a shortened range is noted
};

// GIF stores a frame's delay in hundredths of a second in 16 bits.
const uint32_t kMaxDelayMs = 655350;

// The highest page a range names: the last a table of 65535 can have.
const uint32_t kMaxRangePage = 65534;

// The delay a frame of `milliseconds` gets, in hundredths of a second:
// rounded half up, and at least 2, since most viewers play anything
// shorter slowly. At most 65535 for kMaxDelayMs.
uint16_t delay_centiseconds(uint32_t milliseconds);

// One frame: a page's place on the canvas and its size.
struct GifFrame {
    uint32_t page;  // table index
    uint16_t left;
    uint16_t top;
    uint16_t width;
    uint16_t height;
};

struct GifPlan {
    uint16_t width = 0;  // the canvas, within kMaxCanvasSide
    uint16_t height = 0;
    uint16_t delay = 0;  // every frame's, delay_centiseconds
    std::vector<GifFrame> frames;  // in table order, at least one
};

// The animation of `sti` for `options`; refuses what list_shown_pages and
// check_shown_size refuse, naming `path`. The note of a range past the
// last page goes to *notes.
bool plan_gif(const ParsedSti& sti, const std::string& path, const GifOptions& options, GifPlan* plan,
              Notes* notes, Failure* failure);

}  // namespace sticonv

#endif
