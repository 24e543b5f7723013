// Animated GIF files in memory: a canvas with one colour table, frames
// placed on it that are cleared before the next one ("restore to
// background"), index 0 transparent, looping for ever. Natively through
// giflib (gif_write_giflib.cpp); on Windows through the Windows Imaging
// Component (gif_write_wic.cpp), which on some systems cannot write frame
// metadata: the frames are then whole-canvas pictures without timing or
// transparency, and finish says so.
#ifndef PICTURE_GIF_WRITE_H
#define PICTURE_GIF_WRITE_H

#include <stdint.h>

#include <memory>
#include <string>

#include "picture/bytes.h"

namespace picture {

class GifWriter {
public:
    GifWriter();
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
    // Closes the file; *gif then holds all of it. *warning is empty, or
    // says what the file lacks.
    bool finish(Bytes* gif, std::string* warning, std::string* error);

private:
    struct State;  // the library's objects, in the implementation's file
    std::unique_ptr<State> state_;
};

}  // namespace picture

#endif
