// Reading import's pictures: indexed PNGs as their indices and palette,
// every other kind as 8-bit red, green, blue and alpha.
#include <string.h>

#include "packed_indices.h"
#include "page_limits.h"
#include "png_io.h"
#include "spng_context.h"

namespace sticonv {

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool spng_failed(int ret, std::string* error) {
    *error = std::string("damaged PNG: ") + spng_strerror(ret);
    return false;
}

bool check_header(const spng_ihdr& ihdr, uint64_t maxPixels, std::string* error) {
    // Tested on the stored depth, before any decoding, because both output forms hold 8 bits per
    // sample.
    if (ihdr.bit_depth == 16) {
        *error = "16-bit PNG: its samples cannot be read exactly; save it with 8 bits per channel";
        return false;
    }
    const std::string sizeError = check_page_size(ihdr.width, ihdr.height, maxPixels);
    if (!sizeError.empty()) {
        *error = "PNG of " + sizeError;
        return false;
    }
    return true;
}

// Palette and tRNS of an indexed PNG.
bool read_palette(spng_ctx* ctx, PngImage* image, std::string* error) {
    spng_plte plte{};
    int ret = spng_get_plte(ctx, &plte);
    if (ret != 0) return spng_failed(ret, error);
    // Sized by the entries the file really has, not padded to 256: a palette of 16 entries gives
    // 48 bytes.
    image->palette.resize((size_t)3 * plte.n_entries);
    for (uint32_t i = 0; i < plte.n_entries; ++i) {
        image->palette[3 * i] = plte.entries[i].red;
        image->palette[3 * i + 1] = plte.entries[i].green;
        image->palette[3 * i + 2] = plte.entries[i].blue;
    }
    spng_trns trns{};
    ret = spng_get_trns(ctx, &trns);
    // An absent tRNS chunk is normal, not damage: the palette is complete and alpha is left as it
    // came in. Any other nonzero code fails the read.
    if (ret == SPNG_ECHUNKAVAIL) return true;
    if (ret != 0) return spng_failed(ret, error);
    // The list may be shorter than the palette; by the PNG standard the entries after it are
    // opaque, so a reader of alpha must check its length first.
    image->alpha.assign(trns.type3_alpha, trns.type3_alpha + trns.n_type3_entries);
    return true;
}

}  // namespace

bool read_png(const uint8_t* data, size_t size, PngImage* image, std::string* error, uint64_t maxPixels) {
    // The length is tested first, so that memcmp never reads past the end of a shorter buffer.
    if (size < sizeof kSignature || memcmp(data, kSignature, sizeof kSignature) != 0) {
        *error = "not a PNG file";
        return false;
    }
    SpngContext ctx(spng_ctx_new(0));
    if (!ctx) {
        *error = "out of memory";
        return false;
    }
    int ret = spng_set_png_buffer(ctx.get(), data, size);
    spng_ihdr ihdr{};
    if (ret == 0) ret = spng_get_ihdr(ctx.get(), &ihdr);
    if (ret != 0) return spng_failed(ret, error);
    // Must come before the samples are sized below, since width and height are only the file's
    // claim until this limit has passed them.
    if (!check_header(ihdr, maxPixels, error)) return false;

    image->width = ihdr.width;
    image->height = ihdr.height;
    image->indexed = ihdr.color_type == SPNG_COLOR_TYPE_INDEXED;
    image->colourType = ihdr.color_type;
    if (image->indexed && !read_palette(ctx.get(), image, error)) return false;
    spng_trns trns{};
    // Records only that a picture without a palette carries tRNS; the alpha values themselves come
    // out of the decode, through SPNG_DECODE_TRNS. Indexed pictures keep theirs in alpha instead.
    image->keyed = !image->indexed && spng_get_trns(ctx.get(), &trns) == 0;

    // Indices as stored; anything else as RGBA with its tRNS applied.
    const int format = image->indexed ? SPNG_FMT_PNG : SPNG_FMT_RGBA8;
    const int flags = image->indexed ? 0 : SPNG_DECODE_TRNS;
    size_t decodedSize = 0;
    // For indices this is the packed size, each row rounded up to whole bytes: 5 pixels at 2 bits
    // are 10 bits, so 2 bytes a row. For RGBA it is 4 bytes a pixel.
    ret = spng_decoded_image_size(ctx.get(), format, &decodedSize);
    if (ret != 0) return spng_failed(ret, error);
    image->samples.resize(decodedSize);
    ret = spng_decode_image(ctx.get(), image->samples.data(), decodedSize, format, flags);
    // The rest of the file too, to its end: the last checksums and IEND.
    if (ret == 0) ret = spng_decode_chunks(ctx.get());
    if (ret != 0) return spng_failed(ret, error);
    // Below 8 bits several indices share a byte, so the samples are spread to one index each; at 8
    // bits they already have that form.
    if (image->indexed && ihdr.bit_depth < 8) unpack_indices(&image->samples, ihdr.width, ihdr.height, ihdr.bit_depth);
    return true;
}

}  // namespace sticonv
