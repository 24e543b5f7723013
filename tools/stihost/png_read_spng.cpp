// Reading PNG files through libspng where the build has it: an 8-bit grey,
// grey and alpha, RGB or RGBA file without a tRNS chunk, the common case, is
// inflated straight into the picture's samples, exactly as stored (what the
// converter's reader gives too), faster and without a second copy of the
// picture; asked for planes, its rows go straight into them. Every other
// kind of PNG goes through the converter's reader (png_read.h).
#include <spng.h>
#include <stdio.h>

#include <vector>

#include "png_files.h"
#include "png_read.h"

namespace {

// Channels of an 8-bit colour type this reader takes as stored; 0 for others.
int StoredChannels(const spng_ihdr& ihdr) {
    if (ihdr.bit_depth != 8) return 0;
    switch (ihdr.color_type) {
        case SPNG_COLOR_TYPE_GRAYSCALE: return 1;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
        case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
        default: return 0;
    }
}

enum class Outcome { read, notTaken, failed, refused };

// Decodes row by row, each row's samples going straight to their planes:
// no interleaved copy of the picture is ever held.
int DecodeIntoPlanes(spng_ctx* ctx, const spng_ihdr& ihdr, int channels, PngImage* image) {
    const size_t width = ihdr.width, count = width * ihdr.height;
    std::vector<uint8_t> row(width * (size_t)channels);
    int status = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE);
    for (size_t y = 0; status == 0 && y < ihdr.height; ++y) {
        status = spng_decode_row(ctx, row.data(), row.size());
        if (status == SPNG_EOI && y + 1 == ihdr.height) status = 0;  // the last row says the image ended
        if (status != 0) break;
        uint8_t* at = image->samples.data() + y * width;
        for (int c = 0; c < channels; ++c, at += count)
            for (size_t x = 0; x < width; ++x) at[x] = row[x * (size_t)channels + (size_t)c];
    }
    image->layout = PngLayout::planes;
    return status;
}

int DecodeInterleaved(spng_ctx* ctx, PngImage* image) {
    image->layout = PngLayout::interleaved;
    return spng_decode_image(ctx, image->samples.data(), image->samples.size(), SPNG_FMT_PNG, 0);
}

Outcome Decode(const std::string& path, spng_ctx* ctx, FILE* file, PngLayout layout, PngImage* image, int* status,
               std::string* error) {
    spng_ihdr ihdr;
    spng_trns trns;
    *status = spng_set_png_file(ctx, file);
    if (*status == 0) *status = spng_get_ihdr(ctx, &ihdr);
    if (*status != 0) return Outcome::notTaken;  // the converter's reader says what is wrong
    if (!PngSizeFits(path, ihdr.width, ihdr.height, error)) return Outcome::refused;
    const int channels = StoredChannels(ihdr);
    if (channels == 0 || spng_get_trns(ctx, &trns) != SPNG_ECHUNKAVAIL) return Outcome::notTaken;
    size_t size = 0;  // libspng checks the picture's size against its limits
    *status = spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size);
    if (*status != 0) return Outcome::notTaken;
    image->width = (int)ihdr.width;
    image->height = (int)ihdr.height;
    image->channels = channels;
    image->samples.resize(size);  // a shortage throws, as the other reader's copy does
    // Interlaced rows come pass by pass: those are split after the decode.
    if (layout == PngLayout::planes && ihdr.interlace_method == 0)
        *status = DecodeIntoPlanes(ctx, ihdr, channels, image);
    else
        *status = DecodeInterleaved(ctx, image);
    if (*status != 0) return Outcome::failed;
    if (layout == PngLayout::planes) SplitIntoPlanes(image);
    return Outcome::read;
}

}  // namespace

bool LoadPng(const std::string& path, PngImage* image, std::string* error, PngLayout layout) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return LoadAnyPng(path, image, error, layout);
    spng_ctx* ctx = spng_ctx_new(0);
    int status = SPNG_EMEM;
    Outcome outcome = Outcome::failed;
    if (ctx != nullptr) {
        // A picture larger than a page is refused before anything is
        // allocated for it.
        outcome = Decode(path, ctx, file, layout, image, &status, error);
    }
    spng_ctx_free(ctx);
    fclose(file);
    if (outcome == Outcome::read) return true;
    image->samples.clear();
    if (outcome == Outcome::refused) return false;
    if (outcome == Outcome::notTaken) return LoadAnyPng(path, image, error, layout);
    *error = "cannot read PNG " + path + ": " + spng_strerror(status);
    return false;
}
