// Writing PNG files through libspng, a row at a time: its sizes are 64-bit,
// so the largest pages are written without holding the picture twice.
#include <spng.h>
#include <stdlib.h>

#include <memory>

#include "picture/png_format.h"
#include "picture/png_io.h"

namespace picture {

namespace {

struct SpngContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngContextDeleter>;

const uint8_t kColourTypes[] = {SPNG_COLOR_TYPE_GRAYSCALE, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA,
                                SPNG_COLOR_TYPE_TRUECOLOR, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA};

// The encoder's output, and whether the sink refused some of it.
struct Output {
    const PngSink* sink;
    bool refused = false;
};

int write_to_sink(spng_ctx*, void* user, void* bytes, size_t length) {
    Output* output = (Output*)user;
    if ((*output->sink)((const uint8_t*)bytes, length)) return 0;
    output->refused = true;
    return SPNG_IO_ERROR;
}

// The header, palette and transparency of `format`.
int set_format(spng_ctx* ctx, const PngFormat& format) {
    spng_ihdr ihdr{};
    ihdr.width = format.width;
    ihdr.height = format.height;
    ihdr.bit_depth = 8;
    ihdr.color_type = format.palette != nullptr ? (uint8_t)SPNG_COLOR_TYPE_INDEXED : kColourTypes[format.channels - 1];
    int status = spng_set_ihdr(ctx, &ihdr);
    if (status != 0 || format.palette == nullptr) return status;
    spng_plte plte{};
    plte.n_entries = 256;
    for (uint32_t i = 0; i < 256; ++i) {
        plte.entries[i].red = format.palette[3 * i];
        plte.entries[i].green = format.palette[3 * i + 1];
        plte.entries[i].blue = format.palette[3 * i + 2];
    }
    // Entries past the tRNS list are opaque.
    spng_trns trns{};
    trns.n_type3_entries = 1;
    trns.type3_alpha[0] = 0;
    status = spng_set_plte(ctx, &plte);
    if (status == 0) status = spng_set_trns(ctx, &trns);
    return status;
}

// Encodes every row; 0 or libspng's error code.
int encode_rows(spng_ctx* ctx, const PngFormat& format, const PngRowSource& rows) {
    if (format.filter == PngFilter::up) {
        const int status = spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
        if (status != 0) return status;
    }
    int status = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    if (status != 0) return status;
    // Below 2^31 pixels of at most 4 bytes: fits a 64-bit size_t. From the
    // C allocator, as a shortage here must end in the caller's clean-up,
    // not in an exception.
    const size_t rowSize = (size_t)format.width * (size_t)format.channels;
    uint8_t* row = (uint8_t*)malloc(rowSize);
    if (row == nullptr) return SPNG_EMEM;
    status = SPNG_EOI;  // unless the encoder takes the last row
    for (uint32_t y = 0; y < format.height; ++y) {
        rows(y, row);
        const int rowStatus = spng_encode_row(ctx, row, rowSize);
        if (rowStatus != 0) {
            status = rowStatus == SPNG_EOI && y == format.height - 1 ? 0 : rowStatus;
            break;
        }
    }
    free(row);
    return status;
}

}  // namespace

bool write_png(const PngFormat& format, const PngRowSource& rows, const PngSink& sink, std::string* error) {
    if (!check_png_format(format, error)) return false;
    SpngContext ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) {
        *error = "out of memory";
        return false;
    }
    Output output{&sink};
    int status = spng_set_png_stream(ctx.get(), write_to_sink, &output);
    if (status == 0) status = set_format(ctx.get(), format);
    if (status == 0) status = encode_rows(ctx.get(), format, rows);
    if (status == 0) return true;
    *error = output.refused ? "cannot write PNG" : std::string("cannot encode PNG: ") + spng_strerror(status);
    return false;
}

}  // namespace picture
