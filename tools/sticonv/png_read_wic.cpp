// Reading import's pictures through the Windows Imaging Component: indexed
// PNGs as their indices, with the palette and tRNS taken from the file's
// own chunks as stored; every other kind as 8-bit red, green, blue and
// alpha, its tRNS colour key applied by the component.
#include <string.h>

#include <utility>

#include "packed_indices.h"
#include "page_limits.h"
#include "png_chunks.h"
#include "png_io.h"
#include "wic.h"

namespace sticonv {

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
const unsigned kColourIndexed = 3;

struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    unsigned depth = 0;
    unsigned colourType = 0;
};

uint32_t read_be32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

// The IHDR chunk, which must come first; checked before the component
// allocates anything for the picture.
bool read_header(const uint8_t* data, size_t size, uint64_t maxPixels, Header* header, std::string* error) {
    PngChunk ihdr;
    if (!find_png_chunk(data, size, "IHDR", &ihdr) || ihdr.body != data + 16 || ihdr.length != 13) {
        *error = "damaged PNG: its first chunk is not a header (IHDR)";
        return false;
    }
    header->width = read_be32(ihdr.body);
    header->height = read_be32(ihdr.body + 4);
    header->depth = ihdr.body[8];
    header->colourType = ihdr.body[9];
    if (header->depth == 16) {
        *error = "16-bit PNG: its samples cannot be read exactly; save it with 8 bits per channel";
        return false;
    }
    const std::string sizeError = check_page_size(header->width, header->height, maxPixels);
    if (!sizeError.empty()) {
        *error = "PNG of " + sizeError;
        return false;
    }
    return true;
}

// PLTE and tRNS as stored: 3 bytes an entry, and the alpha of the first
// entries.
bool read_palette(const uint8_t* data, size_t size, PngImage* image, std::string* error) {
    PngChunk plte, trns;
    if (!find_png_chunk(data, size, "PLTE", &plte) || plte.length % 3 != 0 || plte.length == 0 || plte.length > 768) {
        *error = "damaged PNG: an indexed PNG without a palette (PLTE) of 1 to 256 entries";
        return false;
    }
    image->palette.assign(plte.body, plte.body + plte.length);
    if (find_png_chunk(data, size, "tRNS", &trns)) {
        if (trns.length > plte.length / 3) {
            *error = "damaged PNG: its tRNS has more entries than its palette";
            return false;
        }
        image->alpha.assign(trns.body, trns.body + trns.length);
    }
    return true;
}

// The decoded pixels of `source` in `format`, `stride` bytes a row.
bool copy_pixels(IWICBitmapSource* source, UINT stride, uint32_t height, Bytes* out, std::string* error) {
    // At most 30000 x 30000 pixels (the host program's limit; the
    // converter's is 2^28) of at most 4 bytes: below 2^32.
    out->resize((size_t)stride * height);
    const HRESULT result = source->CopyPixels(nullptr, stride, (UINT)out->size(), out->data());
    return SUCCEEDED(result) || wic_failed(result, "damaged PNG", error);
}

bool read_indices(IWICBitmapFrameDecode* frame, const Header& header, PngImage* image, std::string* error) {
    WICPixelFormatGUID format{};
    HRESULT result = frame->GetPixelFormat(&format);
    if (FAILED(result)) return wic_failed(result, "damaged PNG", error);
    const WICPixelFormatGUID expected = header.depth == 1   ? GUID_WICPixelFormat1bppIndexed
                                        : header.depth == 2 ? GUID_WICPixelFormat2bppIndexed
                                        : header.depth == 4 ? GUID_WICPixelFormat4bppIndexed
                                                            : GUID_WICPixelFormat8bppIndexed;
    if (format != expected) {
        *error = "cannot read PNG: the Windows Imaging Component does not give its indices";
        return false;
    }
    const UINT stride = (UINT)(((size_t)header.width * header.depth + 7) / 8);
    if (!copy_pixels(frame, stride, header.height, &image->samples, error)) return false;
    if (header.depth < 8) unpack_indices(&image->samples, header.width, header.height, header.depth);
    return true;
}

bool read_colours(IWICBitmapFrameDecode* frame, const Header& header, PngImage* image, std::string* error) {
    ComRef<IWICBitmapSource> converted;
    const HRESULT result = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame, converted.out());
    if (FAILED(result)) return wic_failed(result, "cannot read PNG", error);
    if (!copy_pixels(converted.get(), 4 * header.width, header.height, &image->samples, error)) return false;
    for (size_t i = 0; i < image->samples.size(); i += 4) std::swap(image->samples[i], image->samples[i + 2]);
    return true;
}

}  // namespace

bool read_png(const uint8_t* data, size_t size, PngImage* image, std::string* error, uint64_t maxPixels) {
    if (size < sizeof kSignature || memcmp(data, kSignature, sizeof kSignature) != 0) {
        *error = "not a PNG file";
        return false;
    }
    Header header;
    if (!read_header(data, size, maxPixels, &header, error)) return false;
    image->width = header.width;
    image->height = header.height;
    image->indexed = header.colourType == kColourIndexed;
    image->colourType = (uint8_t)header.colourType;
    if (image->indexed && !read_palette(data, size, image, error)) return false;
    PngChunk trns;
    image->keyed = !image->indexed && find_png_chunk(data, size, "tRNS", &trns);

    IWICImagingFactory* factory = wic_factory(error);
    if (factory == nullptr) return false;
    ComRef<IWICStream> stream;
    ComRef<IWICBitmapDecoder> decoder;
    ComRef<IWICBitmapFrameDecode> frame;
    // The stream reads the caller's bytes in place; a PNG passes through
    // memory whole, and files are limited far below 4 GiB.
    HRESULT result = factory->CreateStream(stream.out());
    if (SUCCEEDED(result)) result = stream->InitializeFromMemory((BYTE*)data, (DWORD)size);
    if (SUCCEEDED(result)) result = factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.out());
    if (SUCCEEDED(result)) result = decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand);
    if (SUCCEEDED(result)) result = decoder->GetFrame(0, frame.out());
    if (FAILED(result)) return wic_failed(result, "damaged PNG", error);
    return image->indexed ? read_indices(frame.get(), header, image, error)
                          : read_colours(frame.get(), header, image, error);
}

}  // namespace sticonv
