// Writing export's pictures as PNG through the Windows Imaging Component.
#include <utility>

#include "png_chunks.h"
#include "png_io.h"
#include "wic.h"

namespace sticonv {

namespace {

// Encodes `height` rows of `stride` bytes in `format`; `palette` is given
// for indexed pictures. The encoder must take the format as it is, so that
// no sample is converted.
bool encode_png(const uint8_t* pixels, uint32_t width, uint32_t height, UINT stride, WICPixelFormatGUID format,
                IWICPalette* palette, Bytes* png, std::string* error) {
    IWICImagingFactory* factory = wic_factory(error);
    if (factory == nullptr) return false;
    ComRef<IStream> stream;
    ComRef<IWICBitmapEncoder> encoder;
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> options;
    if (!make_memory_stream(stream.out(), error)) return false;
    HRESULT result = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out());
    if (SUCCEEDED(result)) result = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache);
    if (SUCCEEDED(result)) result = encoder->CreateNewFrame(frame.out(), options.out());
    if (SUCCEEDED(result)) result = frame->Initialize(options.get());
    if (SUCCEEDED(result)) result = frame->SetSize(width, height);
    WICPixelFormatGUID taken = format;
    if (SUCCEEDED(result)) result = frame->SetPixelFormat(&taken);
    if (SUCCEEDED(result) && taken != format) result = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    if (SUCCEEDED(result) && palette != nullptr) result = frame->SetPalette(palette);
    // At most 2^28 pixels (page_limits.h) of at most 3 bytes: below 2^32.
    const UINT size = stride * height;
    if (SUCCEEDED(result)) result = frame->WritePixels(height, stride, size, (BYTE*)pixels);
    if (SUCCEEDED(result)) result = frame->Commit();
    if (SUCCEEDED(result)) result = encoder->Commit();
    if (FAILED(result)) return wic_failed(result, "cannot encode PNG", error);
    if (!read_memory_stream(stream.get(), png, error)) return false;
    drop_colour_space_chunks(png);
    return true;
}

}  // namespace

bool encode_indexed_png(const uint8_t* indices, uint32_t width, uint32_t height, const uint8_t* palette, Bytes* png,
                        std::string* error) {
    IWICImagingFactory* factory = wic_factory(error);
    if (factory == nullptr) return false;
    // Index 0 fully transparent, every other entry opaque: the encoder
    // writes the alpha as the tRNS chunk.
    WICColor colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = (i == 0 ? 0u : 0xFF000000u) | (WICColor)palette[3 * i] << 16 | (WICColor)palette[3 * i + 1] << 8 |
                     palette[3 * i + 2];
    ComRef<IWICPalette> table;
    HRESULT result = factory->CreatePalette(table.out());
    if (SUCCEEDED(result)) result = table->InitializeCustom(colours, 256);
    if (FAILED(result)) return wic_failed(result, "cannot encode PNG", error);
    return encode_png(indices, width, height, width, GUID_WICPixelFormat8bppIndexed, table.get(), png, error);
}

bool encode_rgb_png(const uint8_t* rgb, uint32_t width, uint32_t height, Bytes* png, std::string* error) {
    // The encoder takes blue, green, red on every Windows version.
    Bytes bgr(rgb, rgb + (size_t)3 * width * height);
    for (size_t i = 0; i < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
    return encode_png(bgr.data(), width, height, 3 * width, GUID_WICPixelFormat24bppBGR, nullptr, png, error);
}

}  // namespace sticonv
