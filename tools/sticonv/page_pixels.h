// sticonv's PNG pictures as import reads them: the core's rules for a
// page's pixels (page_mapping.h) over a picture its PNG reader made.
#ifndef STICONV_PAGE_PIXELS_H
#define STICONV_PAGE_PIXELS_H

#include <string>

#include "page_mapping.h"
#include "page_png.h"

namespace sticonv {

// The core's view of a picture read_png made, which stays its owner.
inline ImportPicture picture_of(const PngImage& png) {
    ImportPicture picture;
    picture.width = png.width;
    picture.height = png.height;
    picture.colourType = png.colourType;
    picture.keyed = png.keyed;
    picture.indexed = png.indexed;
    picture.samples = png.samples.data();
    picture.sampleCount = png.samples.size();
    picture.palette = png.palette.data();
    picture.paletteSize = png.palette.size();
    picture.alpha = png.alpha.data();
    picture.alphaSize = png.alpha.size();
    return picture;
}

inline bool map_page(const PngImage& png, const uint8_t* palette, bool nearest, Bytes* indices, PixelCounts* counts,
                     std::string* error) {
    return map_page(picture_of(png), palette, nearest, indices, counts, error);
}

}  // namespace sticonv

#endif
