// Animated GIF files in memory through giflib: a canvas with one colour
// table, frames placed on it that are cleared before the next one
// ("restore to background"), index 0 transparent, looping for ever.
#ifndef STICONV_GIF_WRITE_H
#define STICONV_GIF_WRITE_H

#include <stdint.h>

#include <string>

#include "file_io.h"

struct GifFileType;

namespace sticonv {

class GifWriter {
public:
    GifWriter() = default;
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // The canvas, its 256-entry colour table (768 bytes of red, green,
    // blue) and every frame's delay in hundredths of a second.
    bool begin(uint16_t width, uint16_t height, const uint8_t* palette, uint16_t delayCentiseconds,
               std::string* error);
    // A frame of width x height indices at (left, top), inside the canvas.
    bool add_frame(uint16_t left, uint16_t top, uint16_t width, uint16_t height, const uint8_t* indices,
                   std::string* error);
    // Closes the file; *gif then holds all of it.
    bool finish(Bytes* gif, std::string* error);

private:
    bool failed(int code, std::string* error);

    GifFileType* file_ = nullptr;
    Bytes bytes_;
    uint16_t delay_ = 0;
    Bytes row_;  // one frame row, as giflib takes it
};

}  // namespace sticonv

#endif
