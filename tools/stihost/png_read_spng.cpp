// Reading PNG files through libspng where the build has it: every kind of
// PNG, expanded to 8-bit samples of 1 to 4 channels as stb would give them
// (grey, grey and alpha, RGB, RGBA; a palette to RGB, or RGBA with a tRNS).
//
// Nothing is sized from the header's claim: a picture larger than a page is
// refused before anything is allocated, libspng's own limits are set, and
// the picture's storage grows with the rows actually decoded, so a file
// whose data ends early costs memory in proportion to what it holds. A
// palette index past the PLTE is refused, naming the pixel.
#include <errno.h>
#include <spng.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "png_files.h"
#include "png_read.h"
#include "png_rows.h"

namespace {

// Ancillary chunks are not used: each may hold at most 16 MiB, and all of
// them together 64 MiB, whatever the file claims.
const size_t kLargestChunk = (size_t)16 << 20;
const size_t kChunkCache = (size_t)64 << 20;

// The size an IHDR claims, read from the file itself: libspng refuses a
// header past its limits without saying the size.
bool ClaimedSize(FILE* file, uint64_t* width, uint64_t* height) {
    uint8_t bytes[8];
    if (fseek(file, 16, SEEK_SET) != 0 || fread(bytes, 1, sizeof bytes, file) != sizeof bytes) return false;
    *width = (uint64_t)bytes[0] << 24 | (uint64_t)bytes[1] << 16 | (uint64_t)bytes[2] << 8 | bytes[3];
    *height = (uint64_t)bytes[4] << 24 | (uint64_t)bytes[5] << 16 | (uint64_t)bytes[6] << 8 | bytes[7];
    return true;
}

// How the rows are decoded and turned into the picture's channels.
struct Shape {
    int format = SPNG_FMT_PNG;
    int flags = 0;
    size_t decodedRow = 0;  // bytes of one decoded row
    int channels = 0;       // of the picture
    bool palette = false;
    RowPalette colours;     // the PLTE and its tRNS alphas
};

bool HasTrns(spng_ctx* ctx, spng_trns* trns) { return spng_get_trns(ctx, trns) == 0; }

// Channels stb gives for a colour type: a tRNS adds alpha.
int PictureChannels(const spng_ihdr& ihdr, bool trns) {
    switch (ihdr.color_type) {
        case SPNG_COLOR_TYPE_GRAYSCALE: return trns ? 2 : 1;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
        case SPNG_COLOR_TYPE_TRUECOLOR: return trns ? 4 : 3;
        case SPNG_COLOR_TYPE_INDEXED: return trns ? 4 : 3;
        default: return 4;
    }
}

int ChooseShape(spng_ctx* ctx, const spng_ihdr& ihdr, Shape* shape) {
    spng_trns trns;
    const bool hasTrns = HasTrns(ctx, &trns);
    shape->channels = PictureChannels(ihdr, hasTrns);
    const size_t width = ihdr.width;
    if (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED) {
        spng_plte plte;
        int status = spng_get_plte(ctx, &plte);
        if (status != 0) return status;
        shape->palette = true;
        shape->colours.entries = plte.n_entries;
        for (uint32_t i = 0; i < plte.n_entries; ++i) {
            shape->colours.rgba[4 * i] = plte.entries[i].red;
            shape->colours.rgba[4 * i + 1] = plte.entries[i].green;
            shape->colours.rgba[4 * i + 2] = plte.entries[i].blue;
            shape->colours.rgba[4 * i + 3] = hasTrns && i < trns.n_type3_entries ? trns.type3_alpha[i] : 255;
        }
        shape->colours.depth = ihdr.bit_depth;
        shape->decodedRow = (width * ihdr.bit_depth + 7) / 8;  // indices as stored
        return 0;
    }
    if (ihdr.bit_depth == 8 && !hasTrns) {
        shape->decodedRow = width * (size_t)shape->channels;  // samples as stored
        return 0;
    }
    shape->format = SPNG_FMT_RGBA8;
    shape->flags = SPNG_DECODE_TRNS;
    shape->decodedRow = width * 4;
    return 0;
}

// Turns one decoded row into the picture's samples (interleaved); false,
// with a message, for a palette index past the PLTE.
bool ConvertRow(const Shape& shape, const std::string& path, size_t width, size_t y, const uint8_t* decoded,
                uint8_t* out, std::string* error) {
    if (shape.palette) {
        size_t x = 0;
        if (ExpandPaletteRow(shape.colours, decoded, width, shape.channels, out, &x)) return true;
        *error = "cannot read PNG " + path + ": pixel at x " + std::to_string(x) + ", y " + std::to_string(y) +
                 " has index " + std::to_string(PaletteIndexAt(shape.colours, decoded, x)) +
                 ", past the PNG's palette of " + std::to_string(shape.colours.entries) + " colours";
        return false;
    }
    if (shape.format == SPNG_FMT_PNG) {
        memcpy(out, decoded, width * (size_t)shape.channels);
        return true;
    }
    ReduceRgbaRow(decoded, width, shape.channels, out);
    return true;
}

// Decodes every row; non-interlaced rows are converted as they come.
// Interlaced rows are revisited pass by pass, so they are decoded into
// whole rows first (growing with the rows reached) and converted after.
// libspng's status; *refused, with *error set, for a row this reader
// refuses.
int DecodeRows(spng_ctx* ctx, const spng_ihdr& ihdr, const Shape& shape, const std::string& path, PictureRows* rows,
               bool* refused, std::string* error) {
    int status = spng_decode_image(ctx, nullptr, 0, shape.format, shape.flags | SPNG_DECODE_PROGRESSIVE);
    if (status != 0) return status;
    const bool interlaced = ihdr.interlace_method != 0;
    std::vector<uint8_t> decoded(interlaced ? 0 : shape.decodedRow);
    size_t reached = 0;  // interlaced: whole rows held
    for (;;) {
        spng_row_info info;
        status = spng_get_row_info(ctx, &info);
        if (status != 0) break;
        const size_t y = info.row_num;
        if (interlaced && y >= reached) {
            reached = y + 1;
            decoded.resize(reached * shape.decodedRow);  // the vector's growth doubles
        }
        uint8_t* into = interlaced ? decoded.data() + y * shape.decodedRow : decoded.data();
        status = spng_decode_row(ctx, into, shape.decodedRow);
        const bool last = status == SPNG_EOI;
        if (status != 0 && !last) break;
        if (!interlaced && !ConvertRow(shape, path, ihdr.width, y, into, rows->Row(y), error)) {
            *refused = true;
            return 0;
        }
        if (last) {
            status = 0;
            break;
        }
    }
    if (status != 0) return status;
    for (size_t y = 0; interlaced && y < ihdr.height; ++y)
        if (!ConvertRow(shape, path, ihdr.width, y, decoded.data() + y * shape.decodedRow, rows->Row(y), error)) {
            *refused = true;
            return 0;
        }
    return 0;
}

enum class Outcome { read, failed, refused };

Outcome Decode(const std::string& path, spng_ctx* ctx, FILE* file, PngLayout layout, PngImage* image, int* status,
               std::string* error) {
    spng_ihdr ihdr;
    *status = spng_set_image_limits(ctx, (uint32_t)kLargestPngSide, (uint32_t)kLargestPngSide);
    if (*status == 0) *status = spng_set_chunk_limits(ctx, kLargestChunk, kChunkCache);
    if (*status == 0) *status = spng_set_png_file(ctx, file);
    if (*status == 0) *status = spng_get_ihdr(ctx, &ihdr);
    uint64_t width = 0, height = 0;
    if ((*status == SPNG_EUSER_WIDTH || *status == SPNG_EUSER_HEIGHT) && ClaimedSize(file, &width, &height) &&
        !PngSizeFits(path, width, height, error))
        return Outcome::refused;
    if (*status != 0) return Outcome::failed;
    if (!PngSizeFits(path, ihdr.width, ihdr.height, error)) return Outcome::refused;
    Shape shape;
    *status = ChooseShape(ctx, ihdr, &shape);
    if (*status != 0) return Outcome::failed;
    // Interlaced pictures are split into planes once whole.
    const bool planes = layout == PngLayout::planes && ihdr.interlace_method == 0;
    PictureRows rows(ihdr.width, ihdr.height, shape.channels, planes);
    bool refused = false;
    *status = DecodeRows(ctx, ihdr, shape, path, &rows, &refused, error);
    if (refused) return Outcome::refused;
    if (*status != 0) return Outcome::failed;
    image->width = (int)ihdr.width;
    image->height = (int)ihdr.height;
    image->channels = shape.channels;
    image->layout = planes ? PngLayout::planes : PngLayout::interleaved;
    image->samples = rows.Finish();
    if (layout == PngLayout::planes) SplitIntoPlanes(image);
    return Outcome::read;
}

}  // namespace

bool LoadPng(const std::string& path, PngImage* image, std::string* error, PngLayout layout) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot read PNG " + path + ": " + strerror(errno);
        return false;
    }
    spng_ctx* ctx = spng_ctx_new(0);
    int status = SPNG_EMEM;
    Outcome outcome = ctx != nullptr ? Decode(path, ctx, file, layout, image, &status, error) : Outcome::failed;
    spng_ctx_free(ctx);
    fclose(file);
    if (outcome == Outcome::read) return true;
    image->samples.clear();
    if (outcome == Outcome::failed) *error = "cannot read PNG " + path + ": " + spng_strerror(status);
    return false;
}
