// Writing PNG files through the Windows Imaging Component: the rows are
// gathered in the component's own layout (blue, green, red), encoded at
// once in memory, and handed to the sink whole.
#include <stdlib.h>

#include <memory>
#include <utility>

#include "picture/png_chunks.h"
#include "picture/png_format.h"
#include "picture/png_io.h"
#include "picture/wic.h"

namespace picture {

namespace {

struct FreeDeleter {
    void operator()(uint8_t* p) const { free(p); }
};

// The component's layout for a picture of `channels`: grey and alpha has
// no format of its own there, so it goes as RGBA, which reads back alike.
struct Layout {
    WICPixelFormatGUID format;
    int channels;
};

Layout layout_of(const PngFormat& format) {
    if (format.palette != nullptr) return {GUID_WICPixelFormat8bppIndexed, 1};
    if (format.channels == 1) return {GUID_WICPixelFormat8bppGray, 1};
    if (format.channels == 3) return {GUID_WICPixelFormat24bppBGR, 3};
    return {GUID_WICPixelFormat32bppBGRA, 4};
}

// Row `y` from the source, in the component's layout at `out`; `scratch`
// holds a row of grey and alpha before it is spread.
void gather_row(const PngFormat& format, const PngRowSource& rows, uint32_t y, uint8_t* scratch, uint8_t* out) {
    const size_t width = format.width;
    if (format.channels == 2) {
        rows(y, scratch);
        for (size_t x = 0; x < width; ++x) {
            out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = scratch[2 * x];
            out[4 * x + 3] = scratch[2 * x + 1];
        }
        return;
    }
    rows(y, out);
    if (format.channels < 3) return;
    const size_t step = (size_t)format.channels;
    for (size_t x = 0; x < width; ++x) std::swap(out[step * x], out[step * x + 2]);
}

// Index 0 fully transparent, every other entry opaque: the encoder writes
// the alpha as the tRNS chunk.
bool make_palette(IWICImagingFactory* factory, const uint8_t* palette, IWICPalette** table, std::string* error) {
    WICColor colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = (i == 0 ? 0u : 0xFF000000u) | (WICColor)palette[3 * i] << 16 | (WICColor)palette[3 * i + 1] << 8 |
                     palette[3 * i + 2];
    HRESULT result = factory->CreatePalette(table);
    if (SUCCEEDED(result)) result = (*table)->InitializeCustom(colours, 256);
    return SUCCEEDED(result) || wic_failed(result, "cannot encode PNG", error);
}

// Encodes `height` rows of `stride` bytes in `format`; `palette` is given
// for indexed pictures. The encoder must take the format as it is, so that
// no sample is converted.
bool encode(const uint8_t* pixels, const PngFormat& picture, UINT stride, WICPixelFormatGUID format, Bytes* png,
            std::string* error) {
    IWICImagingFactory* factory = wic_factory(error);
    if (factory == nullptr) return false;
    ComRef<IWICPalette> table;
    if (picture.palette != nullptr && !make_palette(factory, picture.palette, table.out(), error)) return false;
    ComRef<IStream> stream;
    ComRef<IWICBitmapEncoder> encoder;
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> options;
    if (!make_memory_stream(stream.out(), error)) return false;
    HRESULT result = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out());
    if (SUCCEEDED(result)) result = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache);
    if (SUCCEEDED(result)) result = encoder->CreateNewFrame(frame.out(), options.out());
    if (SUCCEEDED(result)) result = frame->Initialize(options.get());
    if (SUCCEEDED(result)) result = frame->SetSize(picture.width, picture.height);
    WICPixelFormatGUID taken = format;
    if (SUCCEEDED(result)) result = frame->SetPixelFormat(&taken);
    if (SUCCEEDED(result) && taken != format) result = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    if (SUCCEEDED(result) && table.get() != nullptr) result = frame->SetPalette(table.get());
    // Below 2^32, checked by the caller.
    const UINT size = stride * picture.height;
    if (SUCCEEDED(result)) result = frame->WritePixels(picture.height, stride, size, (BYTE*)pixels);
    if (SUCCEEDED(result)) result = frame->Commit();
    if (SUCCEEDED(result)) result = encoder->Commit();
    if (FAILED(result)) return wic_failed(result, "cannot encode PNG", error);
    if (!read_memory_stream(stream.get(), png, error)) return false;
    drop_colour_space_chunks(png);
    return true;
}

}  // namespace

bool write_png(const PngFormat& format, const PngRowSource& rows, const PngSink& sink, std::string* error) {
    if (!check_png_format(format, error)) return false;
    const Layout layout = layout_of(format);
    // The encoder takes one buffer of at most 2^32 - 1 bytes.
    const uint64_t stride = (uint64_t)format.width * (uint64_t)layout.channels;
    if (stride * format.height > UINT32_MAX) {
        *error = "a " + std::to_string(format.width) + " x " + std::to_string(format.height) +
                 " picture is more than this build writes as PNG (4 GiB of pixels at most)";
        return false;
    }
    // From the C allocator, as a shortage here must end in the caller's
    // clean-up, not in an exception.
    std::unique_ptr<uint8_t, FreeDeleter> pixels((uint8_t*)malloc((size_t)(stride * format.height)));
    std::unique_ptr<uint8_t, FreeDeleter> scratch((uint8_t*)malloc((size_t)format.width * 2));
    if (!pixels || !scratch) {
        *error = "out of memory";
        return false;
    }
    for (uint32_t y = 0; y < format.height; ++y)
        gather_row(format, rows, y, scratch.get(), pixels.get() + (size_t)stride * y);
    Bytes png;
    if (!encode(pixels.get(), format, (UINT)stride, layout.format, &png, error)) return false;
    pixels.reset();
    if (sink(png.data(), png.size())) return true;
    *error = "cannot write PNG";
    return false;
}

}  // namespace picture
