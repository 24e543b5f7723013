// Reading PNG files through libspng, a row at a time: each decoded row is
// turned into the picture's samples as it comes (interlaced rows, which
// come pass by pass, once all are in), into storage that grows with the
// rows decoded.
#include <spng.h>
#include <string.h>

#include <memory>

#include "picture/png_chunk_stream.h"
#include "picture/png_io.h"
#include "picture/png_rows.h"

namespace picture {

namespace {

struct SpngContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngContextDeleter>;

// libspng's reads, through the stream that passes over unused chunks.
int read_stream(spng_ctx*, void* user, void* dest, size_t length) {
    PngChunkStream* stream = (PngChunkStream*)user;
    if (stream->read((uint8_t*)dest, length) == length) return 0;
    return stream->error() != 0 ? SPNG_IO_ERROR : SPNG_IO_EOF;
}

// Why reading stopped, in *error: at libspng's `status`, or at a row
// refused (`status` 0, *error saying why). The chunk walk first judges the
// rest of the file, as on Windows, where it runs before the component
// does, so a rule it refuses the file by comes before any other reason;
// then the file's read error, no PNG signature, the data ending before
// IEND (where the reader reads to IEND, or libspng stopped), the refused
// row, and the damage libspng found.
PngRead failure(int status, const PngReading& reading, PngChunkStream* stream, std::string* error) {
    stream->read_to_end();
    const PngChunkRules& rules = stream->rules();
    if (rules.refused()) {
        *error = rules.error();
        return rules.outcome();
    }
    if (stream->error() != 0)
        *error = std::string("cannot read the file: ") + strerror(stream->error());
    else if (!stream->signed_as_png())
        *error = "not a PNG file";
    else if (rules.cut_short() && (reading.toTheEnd || status != 0))
        *error = kPngCutShort;
    else if (status != 0)
        *error = std::string("damaged PNG: ") + spng_strerror(status);
    return PngRead::failed;
}

// How libspng decodes the rows and how each becomes the picture's.
struct Decoding {
    int format = SPNG_FMT_PNG;
    int flags = 0;
    RowShape shape;
};

// The PLTE and tRNS of an indexed file, as stored.
int read_palette(spng_ctx* ctx, PngImage* image) {
    spng_plte plte{};
    int status = spng_get_plte(ctx, &plte);
    if (status != 0) return status;
    image->palette.resize((size_t)3 * plte.n_entries);
    for (uint32_t i = 0; i < plte.n_entries; ++i) {
        image->palette[3 * i] = plte.entries[i].red;
        image->palette[3 * i + 1] = plte.entries[i].green;
        image->palette[3 * i + 2] = plte.entries[i].blue;
    }
    spng_trns trns{};
    status = spng_get_trns(ctx, &trns);
    if (status == SPNG_ECHUNKAVAIL) return 0;
    if (status == 0) image->alpha.assign(trns.type3_alpha, trns.type3_alpha + trns.n_type3_entries);
    return status;
}

int choose_decoding(spng_ctx* ctx, const spng_ihdr& ihdr, PngSamples samples, PngImage* image, Decoding* decoding) {
    RowShape& shape = decoding->shape;
    shape.width = ihdr.width;
    image->colourType = ihdr.color_type;
    // The first call that reads the chunks before the pixels: a failure
    // there (damage, a chunk past the limits) is the file's.
    spng_trns trns{};
    const int trnsStatus = spng_get_trns(ctx, &trns);
    if (trnsStatus != 0 && trnsStatus != SPNG_ECHUNKAVAIL) return trnsStatus;
    const bool hasTrns = trnsStatus == 0;
    if (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED) {
        const int status = read_palette(ctx, image);
        if (status != 0) return status;
        // Indices as stored, at the file's depth.
        shape.decodedRow = ((size_t)ihdr.width * ihdr.bit_depth + 7) / 8;
        shape.palette = make_row_palette(image->palette, image->alpha, ihdr.bit_depth);
        image->indexed = samples == PngSamples::indices_or_rgba;
        shape.kind = image->indexed ? RowKind::indices : RowKind::palette_colours;
        shape.channels = image->indexed ? 1 : hasTrns ? 4 : 3;
        return 0;
    }
    image->keyed = hasTrns;
    shape.channels = samples == PngSamples::indices_or_rgba ? 4 : file_channels(ihdr.color_type, hasTrns);
    if (samples == PngSamples::file_channels && ihdr.bit_depth == 8 && !hasTrns) {
        shape.kind = RowKind::as_decoded;  // samples as stored
        shape.decodedRow = (size_t)ihdr.width * (size_t)shape.channels;
        return 0;
    }
    decoding->format = SPNG_FMT_RGBA8;
    decoding->flags = SPNG_DECODE_TRNS;
    shape.kind = shape.channels == 4 ? RowKind::as_decoded : RowKind::rgba_to_channels;
    shape.decodedRow = (size_t)ihdr.width * 4;
    return 0;
}

// Decodes every row into `rows`. Non-interlaced rows are converted as they
// come; interlaced rows are revisited pass by pass, so they are decoded
// into whole rows first (growing with the rows reached) and converted
// after. libspng's status; *refused, with *error set, for a row refused.
int decode_rows(spng_ctx* ctx, const spng_ihdr& ihdr, const Decoding& decoding, PictureRows* rows, bool* refused,
                std::string* error) {
    const RowShape& shape = decoding.shape;
    int status = spng_decode_image(ctx, nullptr, 0, decoding.format, decoding.flags | SPNG_DECODE_PROGRESSIVE);
    if (status != 0) return status;
    const bool interlaced = ihdr.interlace_method != 0;
    Bytes decoded(interlaced || shape.kind == RowKind::as_decoded ? 0 : shape.decodedRow);
    size_t reached = 0;  // interlaced: whole rows held
    for (;;) {
        spng_row_info info{};
        status = spng_get_row_info(ctx, &info);
        if (status != 0) return status;
        const size_t y = info.row_num;
        if (interlaced && y >= reached) {
            reached = y + 1;
            decoded.resize(reached * shape.decodedRow);  // the vector's growth doubles
        }
        // Rows taken as decoded go straight to the picture.
        const bool straight = !interlaced && shape.kind == RowKind::as_decoded;
        uint8_t* into = straight ? rows->row(y) : interlaced ? decoded.data() + y * shape.decodedRow : decoded.data();
        status = spng_decode_row(ctx, into, shape.decodedRow);
        if (status != 0 && status != SPNG_EOI) return status;
        if (!interlaced && !straight && !convert_row(shape, y, into, rows->row(y), error)) {
            *refused = true;
            return 0;
        }
        if (status == SPNG_EOI) break;
    }
    for (size_t y = 0; interlaced && y < ihdr.height; ++y)
        if (!convert_row(shape, y, decoded.data() + y * shape.decodedRow, rows->row(y), error)) {
            *refused = true;
            return 0;
        }
    return 0;
}

// `fileBytes`: the file's size, or 0 when it is not known.
PngRead decode(spng_ctx* ctx, PngChunkStream* stream, uint64_t fileBytes, const PngReading& reading, PngImage* image,
               std::string* error) {
    spng_ihdr ihdr{};
    // The chunk walk compares each chunk's checksum before libspng may read
    // it, so libspng need not compute them again.
    int status = spng_set_crc_action(ctx, SPNG_CRC_USE, SPNG_CRC_USE);
    if (status == 0) status = spng_set_chunk_limits(ctx, reading.largestChunk, reading.chunkCache);
    // The walk applies the reader's checks on the header as libspng reads it.
    if (status == 0) status = spng_get_ihdr(ctx, &ihdr);
    if (status != 0) return failure(status, reading, stream, error);
    Decoding decoding;
    status = choose_decoding(ctx, ihdr, reading.samples, image, &decoding);
    if (status != 0) return failure(status, reading, stream, error);
    const bool planes = reading.layout == PngLayout::planes;
    const size_t fileRows = rows_the_file_can_hold(fileBytes, ihdr.width, ihdr.bit_depth, ihdr.color_type);
    PictureRows rows(ihdr.width, ihdr.height, decoding.shape.channels, planes, fileRows);
    bool refused = false;
    status = decode_rows(ctx, ihdr, decoding, &rows, &refused, error);
    if (refused) return failure(0, reading, stream, error);
    // The rest of the file, to IEND: libspng reads it where asked (the
    // last checksums, the chunks' contents); else the walk alone judges it,
    // so that both builds refuse the same files.
    if (status == 0 && reading.toTheEnd) status = spng_decode_chunks(ctx);
    if (status == 0 && !reading.toTheEnd) stream->read_to_end();
    if (status != 0 || stream->rules().refused()) return failure(status, reading, stream, error);
    image->width = ihdr.width;
    image->height = ihdr.height;
    image->channels = decoding.shape.channels;
    image->layout = planes ? PngLayout::planes : PngLayout::interleaved;
    image->samples = rows.finish();
    return PngRead::done;
}

}  // namespace

PngRead read_png(const PngInput& input, const PngReading& reading, PngImage* image, std::string* error) {
    SpngContext ctx(spng_ctx_new(0));
    if (!ctx) {
        *error = "out of memory";
        return PngRead::failed;
    }
    // libspng takes 16-bit samples down to their high bytes where asked.
    PngChunkStream stream(input, reading, reading.highBytesOf16Bit);
    PngImage read;
    PngRead result = PngRead::failed;
    const int status = spng_set_png_stream(ctx.get(), read_stream, &stream);
    if (status != 0)
        result = failure(status, reading, &stream, error);
    else
        result = decode(ctx.get(), &stream, input.file == nullptr ? input.size : 0, reading, &read, error);
    if (result == PngRead::done) *image = std::move(read);
    return result;
}

}  // namespace picture
