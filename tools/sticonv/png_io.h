// PNG files in memory: the indexed and RGB pictures export writes, and the
// pictures import reads back exactly (no gamma, no colour-profile
// conversion beyond spreading samples of fewer than 8 bits). Natively
// through libspng (png_*_spng.cpp), on Windows through the Windows Imaging
// Component (png_*_wic.cpp); both give the same samples and palettes.
#ifndef STICONV_PNG_IO_H
#define STICONV_PNG_IO_H

#include <stdint.h>

#include <string>

#include "file_io.h"
#include "page_limits.h"

namespace sticonv {

// An 8-bit indexed PNG of width x height indices whose palette is the 256
// entries of `palette` (768 bytes) in order and whose tRNS makes index 0,
// and only index 0, fully transparent.
bool encode_indexed_png(const uint8_t* indices, uint32_t width, uint32_t height, const uint8_t* palette, Bytes* png,
                        std::string* error);

// A 24-bit RGB PNG of width x height pixels of 3 bytes each.
bool encode_rgb_png(const uint8_t* rgb, uint32_t width, uint32_t height, Bytes* png, std::string* error);

// A PNG of width x height pixels of `channels` 8-bit samples each (1 grey,
// 2 grey and alpha, 3 RGB, 4 RGBA), as the host program writes documents.
// The Windows build writes grey and alpha as RGBA, which reads back alike.
bool encode_png_samples(const uint8_t* samples, uint32_t width, uint32_t height, int channels, Bytes* png,
                        std::string* error);

struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    bool indexed = false;  // colour type 3: samples are indices into `palette`
    uint8_t colourType = 0;  // the file's: 0 grey, 2 RGB, 3 indexed, 4 grey and alpha, 6 RGBA
    bool keyed = false;      // grey or RGB with a tRNS colour key (applied to the samples' alpha)
    Bytes palette;         // indexed: the PLTE entries, 3 bytes each
    Bytes alpha;           // indexed: tRNS alpha of the first entries; the rest are opaque
    Bytes samples;         // indexed: one index per pixel; otherwise red, green, blue, alpha
};

// Reads a PNG of 8 bits per sample or fewer, interlaced or not. Refuses
// (with the reason in *error) anything that is not a PNG, a damaged file,
// 16-bit samples, which cannot map exactly to the palette, and pictures
// larger than a page (page_limits.h; `maxPixels` for a reader with a limit
// of its own).
bool read_png(const uint8_t* data, size_t size, PngImage* image, std::string* error,
              uint64_t maxPixels = kMaxPagePixels);

}  // namespace sticonv

#endif
