// Reading PNG files through the Windows Imaging Component, once the chunk
// rules have judged the file's chunks as the native reader's stream does:
// indexed files as their indices, with the palette and tRNS taken from the
// file's own chunks as stored; every other kind as 8-bit red, green, blue and alpha, its tRNS
// colour key applied by the component. The pixels are copied out a band of
// rows at a time into the picture's growing storage.
#include <errno.h>
#include <string.h>

#include <algorithm>
#include <utility>

#include "picture/png_chunks.h"
#include "picture/png_io.h"
#include "picture/png_rows.h"
#include "picture/wic.h"

namespace picture {

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
const unsigned kColourIndexed = 3;
// Rows copied out at once: about 1 MiB of them.
const size_t kBandBytes = (size_t)1 << 20;

// The whole file, read from the stream's position. The C runtime sets
// errno when a read fails, and leaves it at the end of the file.
bool read_whole(FILE* file, Bytes* bytes, std::string* error) {
    uint8_t chunk[65536];
    size_t n;
    errno = 0;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
    if (errno == 0) return true;
    *error = std::string("cannot read the file: ") + strerror(errno);
    return false;
}

// PLTE and tRNS as stored: 3 bytes an entry, and the alpha of the first
// entries. The chunk rules let through one PLTE of 1 to 256 entries before
// the image data, and at most one tRNS, no longer than it.
void read_palette(const Bytes& png, PngImage* image) {
    PngChunk plte, trns;
    if (find_png_chunk(png.data(), png.size(), "PLTE", &plte)) image->palette.assign(plte.body, plte.body + plte.length);
    if (find_png_chunk(png.data(), png.size(), "tRNS", &trns)) image->alpha.assign(trns.body, trns.body + trns.length);
}

// A component call that failed: where the data ended before IEND, that is
// why, as the native reader says; else the component's reason.
bool component_failed(HRESULT result, const char* what, const PngChunkRules& rules, std::string* error) {
    if (!rules.cut_short()) return wic_failed(result, what, error);
    *error = kPngCutShort;
    return false;
}

// The rows of `source` in its pixel format (`stride` bytes a row), a band
// at a time, each turned into the picture's through `shape`; `bgra` for
// rows whose red and blue the component swapped.
bool copy_rows(IWICBitmapSource* source, const PngChunkRules& rules, UINT stride, bool bgra, const RowShape& shape,
               PictureRows* rows, std::string* error) {
    const PngHeader& header = rules.header();
    // About 1 MiB, or one row, which the caller keeps below 2^32 bytes.
    const size_t band = std::max<size_t>(1, std::min<size_t>(header.height, kBandBytes / stride));
    Bytes pixels((size_t)stride * band);
    for (uint32_t top = 0; top < header.height; top += (uint32_t)band) {
        const UINT count = (UINT)std::min<size_t>(band, header.height - top);
        const WICRect rect = {0, (INT)top, (INT)header.width, (INT)count};
        const HRESULT result = source->CopyPixels(&rect, stride, stride * count, pixels.data());
        if (FAILED(result)) return component_failed(result, "damaged PNG", rules, error);
        for (UINT r = 0; r < count; ++r) {
            uint8_t* row = pixels.data() + (size_t)stride * r;
            for (size_t i = 0; bgra && i < (size_t)stride; i += 4) std::swap(row[i], row[i + 2]);
            if (!convert_row(shape, top + r, row, rows->row(top + r), error)) return false;
        }
    }
    return true;
}

bool read_indices(IWICBitmapFrameDecode* frame, const PngChunkRules& rules, const RowShape& shape, PictureRows* rows,
                  std::string* error) {
    const PngHeader& header = rules.header();
    WICPixelFormatGUID format{};
    HRESULT result = frame->GetPixelFormat(&format);
    if (FAILED(result)) return component_failed(result, "damaged PNG", rules, error);
    const WICPixelFormatGUID expected = header.depth == 1   ? GUID_WICPixelFormat1bppIndexed
                                        : header.depth == 2 ? GUID_WICPixelFormat2bppIndexed
                                        : header.depth == 4 ? GUID_WICPixelFormat4bppIndexed
                                                            : GUID_WICPixelFormat8bppIndexed;
    if (format != expected) {
        *error = "cannot read PNG: the Windows Imaging Component does not give its indices";
        return false;
    }
    return copy_rows(frame, rules, (UINT)shape.decodedRow, false, shape, rows, error);
}

bool read_colours(IWICBitmapFrameDecode* frame, const PngChunkRules& rules, const RowShape& shape, PictureRows* rows,
                  std::string* error) {
    ComRef<IWICBitmapSource> converted;
    const HRESULT result = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame, converted.out());
    if (FAILED(result)) return component_failed(result, "cannot read PNG", rules, error);
    return copy_rows(converted.get(), rules, (UINT)shape.decodedRow, true, shape, rows, error);
}

// How each copied row becomes the picture's, and the picture's facts.
void choose_shape(const Bytes& png, const PngHeader& header, PngSamples samples, PngImage* image, RowShape* shape) {
    shape->width = header.width;
    image->colourType = header.colourType;
    if (header.colourType == kColourIndexed) {
        read_palette(png, image);
        image->indexed = samples == PngSamples::indices_or_rgba;
        shape->kind = image->indexed ? RowKind::indices : RowKind::palette_colours;
        shape->channels = image->indexed ? 1 : image->alpha.empty() ? 3 : 4;
        shape->palette = make_row_palette(image->palette, image->alpha, header.depth);
        shape->decodedRow = ((size_t)header.width * header.depth + 7) / 8;
        return;
    }
    PngChunk trns;
    image->keyed = find_png_chunk(png.data(), png.size(), "tRNS", &trns);
    shape->channels = samples == PngSamples::indices_or_rgba ? 4 : file_channels(image->colourType, image->keyed);
    shape->kind = shape->channels == 4 ? RowKind::as_decoded : RowKind::rgba_to_channels;
    shape->decodedRow = (size_t)header.width * 4;
}

// `png`: the picture's bytes, which `rules` found sound.
PngRead decode(const Bytes& png, const PngChunkRules& rules, const PngReading& reading, PngImage* image,
               std::string* error) {
    const PngHeader& header = rules.header();
    RowShape shape;
    choose_shape(png, header, reading.samples, image, &shape);
    // The component copies pixels through 32-bit sizes.
    if (shape.decodedRow > UINT32_MAX) {
        *error = "cannot read PNG: its rows are wider than the Windows Imaging Component copies";
        return PngRead::failed;
    }

    IWICImagingFactory* factory = wic_factory(error);
    if (factory == nullptr) return PngRead::failed;
    ComRef<IWICStream> stream;
    ComRef<IWICBitmapDecoder> decoder;
    ComRef<IWICBitmapFrameDecode> frame;
    // The stream reads the bytes in place; a PNG passes through memory
    // whole, and files are limited far below 4 GiB.
    HRESULT result = factory->CreateStream(stream.out());
    if (SUCCEEDED(result)) result = stream->InitializeFromMemory((BYTE*)png.data(), (DWORD)png.size());
    if (SUCCEEDED(result)) result = factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.out());
    if (SUCCEEDED(result)) result = decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand);
    if (SUCCEEDED(result)) result = decoder->GetFrame(0, frame.out());
    if (FAILED(result)) {
        component_failed(result, "damaged PNG", rules, error);
        return PngRead::failed;
    }
    const bool planes = reading.layout == PngLayout::planes;
    const size_t fileRows = rows_the_file_can_hold(png.size(), header.width, header.depth, image->colourType);
    PictureRows rows(header.width, header.height, shape.channels, planes, fileRows);
    const bool read = header.colourType == kColourIndexed ? read_indices(frame.get(), rules, shape, &rows, error)
                                                          : read_colours(frame.get(), rules, shape, &rows, error);
    if (!read) return PngRead::failed;
    image->width = header.width;
    image->height = header.height;
    image->channels = shape.channels;
    image->layout = planes ? PngLayout::planes : PngLayout::interleaved;
    image->samples = rows.finish();
    return PngRead::done;
}

}  // namespace

PngRead read_png(const PngInput& input, const PngReading& reading, PngImage* image, std::string* error) {
    // The component decodes from memory: a file is read whole first.
    Bytes png;
    if (input.file != nullptr) {
        if (!read_whole(input.file, &png, error)) return PngRead::failed;
    } else {
        png.assign(input.data, input.data + input.size);
    }
    if (png.size() < sizeof kSignature || memcmp(png.data(), kSignature, sizeof kSignature) != 0) {
        *error = "not a PNG file";
        return PngRead::failed;
    }
    // The chunk rules first, as the native reader's stream applies them;
    // the component cannot take 16-bit samples down to their high bytes.
    PngChunkRules rules(reading, false);
    const size_t pictureSize = walk_png_chunks(png.data(), png.size(), &rules);
    if (rules.refused()) {
        *error = rules.error();
        return rules.outcome();
    }
    // A reader that reads to IEND needs it; one that stops at the last row
    // needs the header at least.
    if (!rules.header_taken() || (rules.cut_short() && reading.toTheEnd)) {
        *error = kPngCutShort;
        return PngRead::failed;
    }
    // What follows IEND is not part of the picture, and text and colour
    // profiles are never handed to the component.
    png.resize(pictureSize);
    drop_chunks(&png, is_unread_chunk);
    PngImage read;
    const PngRead result = decode(png, rules, reading, &read, error);
    if (result == PngRead::done) *image = std::move(read);
    return result;
}

}  // namespace picture
