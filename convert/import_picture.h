// A page's PNG as import reads it, whoever decoded it: sticonv's PNG
// reader (an indexed PNG as its indices, palette and tRNS, any other kind
// as RGBA with its tRNS colour key applied), or a front end that decodes
// PNGs itself and hands over the same. The picture is looked at, not
// owned: the bytes stay the decoder's.
#ifndef CONVERT_IMPORT_PICTURE_H
#define CONVERT_IMPORT_PICTURE_H

#include <stddef.h>
#include <stdint.h>

namespace sticonv {

struct ImportPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t colourType = 0;  // the PNG's: 0 grey, 2 RGB, 3 indexed, 4 grey and alpha, 6 RGBA
    bool keyed = false;      // grey or RGB with a tRNS colour key
    bool indexed = false;    // the samples are indices into the palette, one byte each
    const uint8_t* samples = nullptr;  // width x height indices, or 4 x width x height RGBA
    size_t sampleCount = 0;
    const uint8_t* palette = nullptr;  // indexed: the PLTE entries as stored, 3 bytes each
    size_t paletteSize = 0;
    const uint8_t* alpha = nullptr;    // indexed: the tRNS alpha of the first entries; the rest are opaque
    size_t alphaSize = 0;

    size_t palette_entries() const { return paletteSize / 3; }
};

}  // namespace sticonv

#endif
