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
    // At most 30000 x 30000 pixels (the host program's limit; the
    // converter's is 2^28) of at most 4 bytes: below 2^32.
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

bool encode_png_samples(const uint8_t* samples, uint32_t width, uint32_t height, int channels, Bytes* png,
                        std::string* error) {
    if (channels < 1 || channels > 4) {
        *error = "cannot encode PNG: " + std::to_string(channels) + " channels";
        return false;
    }
    if (channels == 1)
        return encode_png(samples, width, height, width, GUID_WICPixelFormat8bppGray, nullptr, png, error);
    // The encoder takes blue, green, red (and alpha); grey and alpha has no
    // format of its own there, so it goes as RGBA.
    const size_t count = (size_t)width * height;
    const int outChannels = channels == 3 ? 3 : 4;
    Bytes swapped(count * (size_t)outChannels);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* in = samples + i * (size_t)channels;
        uint8_t* out = &swapped[i * (size_t)outChannels];
        const bool grey = channels == 2;
        out[0] = grey ? in[0] : in[2];
        out[1] = grey ? in[0] : in[1];
        out[2] = in[0];
        if (outChannels == 4) out[3] = in[channels - 1];
    }
    const WICPixelFormatGUID format = outChannels == 3 ? GUID_WICPixelFormat24bppBGR : GUID_WICPixelFormat32bppBGRA;
    return encode_png(swapped.data(), width, height, (UINT)outChannels * width, format, nullptr, png, error);
}

bool encode_rgb_png(const uint8_t* rgb, uint32_t width, uint32_t height, Bytes* png, std::string* error) {
    // The encoder takes blue, green, red on every Windows version.
    Bytes bgr(rgb, rgb + (size_t)3 * width * height);
    for (size_t i = 0; i < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
    return encode_png(bgr.data(), width, height, 3 * width, GUID_WICPixelFormat24bppBGR, nullptr, png, error);
}

}  // namespace sticonv
