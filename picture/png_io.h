// PNG files for both tools: one picture type, one reader and one writer.
// Natively through libspng (png_*_spng.cpp): rows decoded and encoded one
// at a time. On Windows through the Windows Imaging Component
// (png_*_wic.cpp). Both give the same samples and palettes.
//
// Reading is exact: no gamma and no colour profile is applied, samples of
// fewer than 8 bits are spread to 8, and the text and colour-profile chunks
// (tEXt, zTXt, iTXt, iCCP) are skipped unread, so a chunk that would
// inflate to gigabytes costs nothing. Nothing is sized from the header's
// claim alone: the caller's size check runs before any allocation for the
// picture, and the samples' storage grows as rows decode, so a small file
// claiming a huge picture costs memory in proportion to what it holds.
//
// Damage is judged once, by one walk over the chunks before either library
// sees them (png_chunk_rules.h), so that both builds refuse the same files
// in the same words: a second PLTE, a tRNS after the pixels or longer than
// the palette, a wrong checksum, and the like. What follows IEND is not
// part of the picture. Damage inside the compressed pixels is each
// library's to find; the Windows build says the component's reason in
// words.
#ifndef PICTURE_PNG_IO_H
#define PICTURE_PNG_IO_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <functional>
#include <string>

#include "picture/bytes.h"

namespace picture {

// How samples lie: side by side per pixel (R, G, B, R, ...), or one plane
// per channel (every R, then every G, ...), as an editor's document holds
// them.
enum class PngLayout { interleaved, planes };

// A picture read from or written as PNG.
struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t colourType = 0;  // the file's: 0 grey, 2 RGB, 3 indexed, 4 grey and alpha, 6 RGBA
    bool keyed = false;      // grey or RGB with a tRNS colour key
    bool indexed = false;    // `samples` are indices into `palette`, one byte each
    int channels = 0;        // samples per pixel: 1 for indices, else 1 to 4
    PngLayout layout = PngLayout::interleaved;
    Bytes palette;  // indexed files: the PLTE entries as stored, 3 bytes each
    Bytes alpha;    // indexed files: the tRNS alpha of the first entries; the rest are opaque
    Bytes samples;
};

// What the reader makes of the pixels.
enum class PngSamples {
    // An indexed file as its indices, with `palette` and `alpha`; any other
    // as RGBA with its tRNS key applied (4 channels). For a reader that
    // maps colours to a palette itself.
    indices_or_rgba,
    // The channels the file has: grey 1, grey and alpha 2, RGB 3, RGBA 4; a
    // tRNS adds alpha; an indexed file becomes RGB (RGBA with a tRNS)
    // through its palette, and an index past the PLTE is refused, naming
    // the pixel.
    file_channels,
};

// Empty when a picture of width x height may be read; else the refusal,
// which the reader gives as its message. Called once the header is read,
// before anything is allocated for the picture.
using PngSizeCheck = std::function<std::string(uint32_t width, uint32_t height)>;

struct PngReading {
    PngSamples samples = PngSamples::indices_or_rgba;
    PngLayout layout = PngLayout::interleaved;
    PngSizeCheck checkSize;  // none: every size libspng or the component takes
    // 16-bit samples: refused by name (they cannot map exactly to a
    // palette), or, where the build can (libspng), cut to their high byte.
    bool highBytesOf16Bit = false;
    // Whether the file must reach IEND: a file cut short anywhere is then
    // refused, and libspng reads the contents of the chunks after the
    // pixels too. A reader that stops at the last row takes a file cut
    // short after its pixels. Either way every chunk there is, to IEND, is
    // judged by the chunk rules (png_chunk_rules.h).
    bool toTheEnd = true;
    // libspng's chunk limits: the ancillary chunks it keeps (text and
    // profiles are skipped before it) may hold at most `largestChunk` bytes
    // each and `chunkCache` together, whatever the file claims; past that
    // the file is refused. (The component keeps none of them for the
    // reader.)
    size_t largestChunk = (size_t)16 << 20;
    size_t chunkCache = (size_t)64 << 20;
};

// Where a PNG's bytes come from: all of them in memory, or a file read from
// its current position as the picture decodes (read whole first where the
// build decodes from memory).
struct PngInput {
    const uint8_t* data = nullptr;
    size_t size = 0;
    FILE* file = nullptr;
};

// How a read ended.
enum class PngRead {
    done,
    refused_size,  // the size check refused it: *error is its refusal
    failed,        // *error says why: "not a PNG file", "damaged PNG: ...", ...
};

PngRead read_png(const PngInput& input, const PngReading& reading, PngImage* image, std::string* error);

// Fills row `y` of a picture being written: width x channels samples, or
// width indices.
using PngRowSource = std::function<void(uint32_t y, uint8_t* row)>;

// Takes the next `size` bytes of the file being written; false stops the
// writer (the sink keeps its own reason).
using PngSink = std::function<bool(const uint8_t* bytes, size_t size)>;

// Row filters: the encoder's adaptive choice per row, or "up" for every
// row (a fifth of the filtering work on the largest pictures).
enum class PngFilter { adaptive, up };

struct PngFormat {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 0;  // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA; 1 with `palette`: indices
    // Given: an 8-bit indexed PNG whose palette is these 256 entries (768
    // bytes) in order and whose tRNS makes index 0, and only index 0, fully
    // transparent.
    const uint8_t* palette = nullptr;
    PngFilter filter = PngFilter::adaptive;
};

// Writes a PNG of `format`, asking `rows` for each row in order and handing
// the file's bytes to `sink` as they are made. Colour-space chunks (gAMA,
// sRGB, cHRM, iCCP) are never written. The Windows build gathers the rows
// and encodes them at once, which its component takes up to 4 GiB of
// pixels: a larger picture is refused, with its size, before any row is
// asked for. False with the reason in *error (also when the sink refused).
bool write_png(const PngFormat& format, const PngRowSource& rows, const PngSink& sink, std::string* error);

// Whole pictures into memory, through write_png.
// An 8-bit indexed PNG of width x height indices, `palette` as above.
bool encode_indexed_png(const uint8_t* indices, uint32_t width, uint32_t height, const uint8_t* palette, Bytes* png,
                        std::string* error);
// A 24-bit RGB PNG of width x height pixels of 3 bytes each.
bool encode_rgb_png(const uint8_t* rgb, uint32_t width, uint32_t height, Bytes* png, std::string* error);
// A PNG of width x height pixels of `channels` interleaved 8-bit samples.
// The Windows build writes grey and alpha as RGBA, which reads back alike.
bool encode_png_samples(const uint8_t* samples, uint32_t width, uint32_t height, int channels, Bytes* png,
                        std::string* error);

// Rearranges an interleaved picture into planes.
void split_into_planes(PngImage* image);

}  // namespace picture

#endif
