// Writing export's pictures as PNG.
#include <stdlib.h>

#include "png_io.h"
#include "spng_context.h"

namespace sticonv {

namespace {

// Encodes `size` bytes of rows in the IHDR's own layout; the palette and
// tRNS chunks are written when given.
bool encode_png(const spng_ihdr& ihdr, spng_plte* plte, spng_trns* trns, const uint8_t* pixels, size_t size, Bytes* png,
                std::string* error) {
    SpngContext ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) {
        *error = "out of memory";
        return false;
    }
    // A local copy, because spng_set_ihdr takes a pointer to a non-const header.
    spng_ihdr header = ihdr;
    int ret = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    // Each step runs only while ret is still 0, so the first failure skips the rest and its code
    // reaches the message below. The header goes in before the palette and tRNS, which are checked
    // against it.
    if (ret == 0) ret = spng_set_ihdr(ctx.get(), &header);
    if (ret == 0 && plte != nullptr) ret = spng_set_plte(ctx.get(), plte);
    if (ret == 0 && trns != nullptr) ret = spng_set_trns(ctx.get(), trns);
    // SPNG_FMT_PNG means the rows are taken as they are, so size must be exactly what the header
    // implies. SPNG_ENCODE_FINALIZE also writes the closing IEND chunk.
    if (ret == 0) ret = spng_encode_image(ctx.get(), pixels, size, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    size_t length = 0;
    // The finished buffer passes to this function, which must release it with free; the context no
    // longer does. A failure here is reported through ret.
    void* buffer = ret == 0 ? spng_get_png_buffer(ctx.get(), &length, &ret) : nullptr;
    if (ret != 0 || buffer == nullptr) {
        // Freeing null does nothing, so this serves every failed step.
        free(buffer);
        *error = std::string("cannot encode PNG: ") + spng_strerror(ret);
        return false;
    }
    const uint8_t* bytes = (const uint8_t*)buffer;
    // Replaces whatever png held with a copy, after which the library's buffer can go.
    png->assign(bytes, bytes + length);
    free(buffer);
    return true;
}

}  // namespace

bool encode_indexed_png(const uint8_t* indices, uint32_t width, uint32_t height, const uint8_t* palette, Bytes* png,
                        std::string* error) {
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
    spng_plte plte{};
    // All 256 entries are written whatever the picture uses, so palette must hold 768 bytes.
    plte.n_entries = 256;
    for (uint32_t i = 0; i < 256; ++i) {
        plte.entries[i].red = palette[3 * i];
        plte.entries[i].green = palette[3 * i + 1];
        plte.entries[i].blue = palette[3 * i + 2];
    }
    // Entries past the tRNS list are opaque.
    spng_trns trns{};
    // A list of one entry is enough to make index 0 fully transparent.
    trns.n_type3_entries = 1;
    trns.type3_alpha[0] = 0;
    // Two factors below 2^16 each.
    return encode_png(ihdr, &plte, &trns, indices, (size_t)width * height, png, error);
}

bool encode_png_samples(const uint8_t* samples, uint32_t width, uint32_t height, int channels, Bytes* png,
                        std::string* error) {
    // Ordered by channel count less one: 3 channels pick kTypes[2], plain truecolour, and 2 pick
    // grey with alpha.
    static const uint8_t kTypes[] = {SPNG_COLOR_TYPE_GRAYSCALE, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA,
                                     SPNG_COLOR_TYPE_TRUECOLOR, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA};
    // Keeps the index into kTypes within 0 to 3.
    if (channels < 1 || channels > 4) {
        *error = "cannot encode PNG: " + std::to_string(channels) + " channels";
        return false;
    }
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = kTypes[channels - 1];
    // Each factor below 2^32 and the host's pictures at most 30000 x 30000.
    return encode_png(ihdr, nullptr, nullptr, samples, (size_t)channels * width * height, png, error);
}

bool encode_rgb_png(const uint8_t* rgb, uint32_t width, uint32_t height, Bytes* png, std::string* error) {
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    // The rows are packed without padding, 3 bytes a pixel: a 100 x 10 picture is read as 3000
    // bytes.
    return encode_png(ihdr, nullptr, nullptr, rgb, (size_t)3 * width * height, png, error);
}

}  // namespace sticonv
