// Animated GIF through the Windows Imaging Component. Frame delay,
// disposal, position and transparency, the canvas size and the looping go
// through its metadata writers; where the component refuses those writes
// (Wine's does), every frame is the whole canvas instead, each page
// composited at its offset over index 0, so the animation still lines up.
#include "picture/gif_write.h"

#include <string.h>

#include <vector>

#include "picture/gif_blocks.h"
#include "picture/wic.h"

namespace picture {

namespace {

const UCHAR kLoopName[] = "NETSCAPE2.0";
// Sub-block of 3 bytes: 1, then a loop count of 0, for ever.
const UCHAR kLoopForever[] = {3, 1, 0, 0, 0};
const UCHAR kDisposeBackground = 2;

HRESULT set_u16(IWICMetadataQueryWriter* writer, const wchar_t* name, uint16_t value) {
    PROPVARIANT v;
    PropVariantInit(&v);
    v.vt = VT_UI2;
    v.uiVal = value;
    return writer->SetMetadataByName(name, &v);
}

HRESULT set_u8(IWICMetadataQueryWriter* writer, const wchar_t* name, uint8_t value) {
    PROPVARIANT v;
    PropVariantInit(&v);
    v.vt = VT_UI1;
    v.bVal = value;
    return writer->SetMetadataByName(name, &v);
}

HRESULT set_bool(IWICMetadataQueryWriter* writer, const wchar_t* name, bool value) {
    PROPVARIANT v;
    PropVariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return writer->SetMetadataByName(name, &v);
}

HRESULT set_bytes(IWICMetadataQueryWriter* writer, const wchar_t* name, const UCHAR* bytes, ULONG count) {
    PROPVARIANT v;
    PropVariantInit(&v);
    v.vt = VT_UI1 | VT_VECTOR;
    v.caub.cElems = count;
    v.caub.pElems = (UCHAR*)bytes;
    return writer->SetMetadataByName(name, &v);
}

// A number the decoder reports, or -1 when it has none.
long read_number(IWICMetadataQueryReader* reader, const wchar_t* name) {
    PROPVARIANT v;
    PropVariantInit(&v);
    long value = -1;
    if (SUCCEEDED(reader->GetMetadataByName(name, &v))) {
        if (v.vt == VT_UI2) value = v.uiVal;
        if (v.vt == VT_UI1) value = v.bVal;
    }
    PropVariantClear(&v);
    return value;
}

struct AskedFrame {
    uint16_t left, top;
};

// The frame's timing, place and transparency; false when refused.
bool write_frame_metadata(IWICBitmapFrameEncode* frame, uint16_t delay, uint16_t left, uint16_t top) {
    ComRef<IWICMetadataQueryWriter> writer;
    return SUCCEEDED(frame->GetMetadataQueryWriter(writer.out())) &&
           SUCCEEDED(set_u16(writer.get(), L"/grctlext/Delay", delay)) &&
           SUCCEEDED(set_u8(writer.get(), L"/grctlext/Disposal", kDisposeBackground)) &&
           SUCCEEDED(set_bool(writer.get(), L"/grctlext/TransparencyFlag", true)) &&
           SUCCEEDED(set_u8(writer.get(), L"/grctlext/TransparentColorIndex", 0)) &&
           SUCCEEDED(set_u16(writer.get(), L"/imgdesc/Left", left)) &&
           SUCCEEDED(set_u16(writer.get(), L"/imgdesc/Top", top));
}

// Reads the written file back and checks that each frame has the delay
// and position asked for: metadata the component accepted must also be in
// the file.
bool check_written(IWICImagingFactory* factory, const Bytes& gif, uint16_t delay,
                          const std::vector<AskedFrame>& asked, std::string* error) {
    ComRef<IWICStream> stream;
    ComRef<IWICBitmapDecoder> decoder;
    UINT count = 0;
    HRESULT result = factory->CreateStream(stream.out());
    if (SUCCEEDED(result)) result = stream->InitializeFromMemory((BYTE*)gif.data(), (DWORD)gif.size());
    if (SUCCEEDED(result)) result = factory->CreateDecoder(GUID_ContainerFormatGif, nullptr, decoder.out());
    if (SUCCEEDED(result)) result = decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnLoad);
    if (SUCCEEDED(result)) result = decoder->GetFrameCount(&count);
    if (FAILED(result)) return wic_failed(result, "cannot read the written GIF back", error);
    if (count != asked.size()) {
        *error = "the written GIF holds " + std::to_string(count) + " frames, not " + std::to_string(asked.size());
        return false;
    }
    for (UINT i = 0; i < count; ++i) {
        ComRef<IWICBitmapFrameDecode> frame;
        ComRef<IWICMetadataQueryReader> reader;
        result = decoder->GetFrame(i, frame.out());
        if (SUCCEEDED(result)) result = frame->GetMetadataQueryReader(reader.out());
        if (FAILED(result)) return wic_failed(result, "cannot read the written GIF back", error);
        const long d = read_number(reader.get(), L"/grctlext/Delay");
        const long x = read_number(reader.get(), L"/imgdesc/Left");
        const long y = read_number(reader.get(), L"/imgdesc/Top");
        if (d != delay || x != asked[i].left || y != asked[i].top) {
            *error = "the written GIF's frame " + std::to_string(i) + " has delay " + std::to_string(d) + " at (" +
                     std::to_string(x) + ", " + std::to_string(y) + "), not delay " + std::to_string(delay) +
                     " at (" + std::to_string(asked[i].left) + ", " + std::to_string(asked[i].top) + ")";
            return false;
        }
    }
    return true;
}

}  // namespace

struct GifWriter::State {
    IWICImagingFactory* factory = nullptr;
    ComRef<IStream> stream;
    ComRef<IWICBitmapEncoder> encoder;
    ComRef<IWICPalette> palette;
    uint16_t width = 0, height = 0;
    uint16_t delay = 0;
    bool metadata = true;             // false once the component refuses frame metadata
    std::vector<AskedFrame> asked;    // where each frame was asked to go, checked after writing
    Bytes canvas;                     // whole-canvas frames: the frame being composited
};

GifWriter::GifWriter() : state_(new State) {}

GifWriter::~GifWriter() = default;

bool GifWriter::begin(uint16_t width, uint16_t height, const uint8_t* palette, uint16_t delayCentiseconds,
                      std::string* error) {
    State& s = *state_;
    s.factory = wic_factory(error);
    if (s.factory == nullptr || !make_memory_stream(s.stream.out(), error)) return false;
    s.width = width;
    s.height = height;
    s.delay = delayCentiseconds;
    WICColor colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = 0xFF000000u | (WICColor)palette[3 * i] << 16 | (WICColor)palette[3 * i + 1] << 8 | palette[3 * i + 2];
    HRESULT result = s.factory->CreatePalette(s.palette.out());
    if (SUCCEEDED(result)) result = s.palette->InitializeCustom(colours, 256);
    if (SUCCEEDED(result)) result = s.factory->CreateEncoder(GUID_ContainerFormatGif, nullptr, s.encoder.out());
    if (SUCCEEDED(result)) result = s.encoder->Initialize(s.stream.get(), WICBitmapEncoderNoCache);
    if (FAILED(result)) return wic_failed(result, "cannot write GIF", error);
    // The file's global colour table. Every frame gets the palette too (an
    // encoder may write a frame without one wrongly); the copies are taken
    // out again after writing, leaving the one table.
    result = s.encoder->SetPalette(s.palette.get());
    if (FAILED(result)) return wic_failed(result, "cannot write GIF", error);
    // Canvas size and looping; refused writes leave the canvas as the
    // first (whole-canvas) frame's size and the file playing once.
    ComRef<IWICMetadataQueryWriter> writer;
    s.metadata = SUCCEEDED(s.encoder->GetMetadataQueryWriter(writer.out())) &&
                 SUCCEEDED(set_u16(writer.get(), L"/logscrdesc/Width", width)) &&
                 SUCCEEDED(set_u16(writer.get(), L"/logscrdesc/Height", height)) &&
                 SUCCEEDED(set_bytes(writer.get(), L"/appext/Application", kLoopName, 11)) &&
                 SUCCEEDED(set_bytes(writer.get(), L"/appext/Data", kLoopForever, sizeof kLoopForever));
    return true;
}

bool GifWriter::add_frame(uint16_t left, uint16_t top, uint16_t width, uint16_t height, const uint8_t* indices,
                          std::string* error) {
    State& s = *state_;
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> options;
    HRESULT result = s.encoder->CreateNewFrame(frame.out(), options.out());
    if (SUCCEEDED(result)) result = frame->Initialize(options.get());
    if (FAILED(result)) return wic_failed(result, "cannot write GIF", error);
    const bool first = s.asked.empty();
    if (s.metadata) {
        const bool written = write_frame_metadata(frame.get(), s.delay, left, top);
        // Frames after the first cannot change their form any more.
        if (!written && !first) return wic_failed(E_FAIL, "cannot write GIF frame metadata", error);
        s.metadata = written;
    }
    s.asked.push_back({left, top});
    const uint8_t* pixels = indices;
    if (!s.metadata) {
        // The page at its offset over index 0; both within the canvas.
        s.canvas.assign((size_t)s.width * s.height, 0);
        for (uint32_t y = 0; y < height; ++y)
            memcpy(&s.canvas[(size_t)(top + y) * s.width + left], indices + (size_t)y * width, width);
        pixels = s.canvas.data();
        width = s.width;
        height = s.height;
    }
    WICPixelFormatGUID format = GUID_WICPixelFormat8bppIndexed;
    result = frame->SetSize(width, height);
    if (SUCCEEDED(result)) result = frame->SetPixelFormat(&format);
    if (SUCCEEDED(result) && format != GUID_WICPixelFormat8bppIndexed) result = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    if (SUCCEEDED(result)) result = frame->SetPalette(s.palette.get());
    // At most 30000 x 30000 bytes (the caller's limit): below 2^32.
    if (SUCCEEDED(result)) result = frame->WritePixels(height, width, (UINT)width * height, (BYTE*)pixels);
    if (SUCCEEDED(result)) result = frame->Commit();
    return SUCCEEDED(result) || wic_failed(result, "cannot write GIF", error);
}

bool GifWriter::finish(Bytes* gif, std::string* warning, std::string* error) {
    State& s = *state_;
    const HRESULT result = s.encoder->Commit();
    if (FAILED(result)) return wic_failed(result, "cannot write GIF", error);
    Bytes bytes;
    if (!read_memory_stream(s.stream.get(), &bytes, error)) return false;
    if (!drop_repeated_colour_tables(&bytes)) {
        *error = "cannot write GIF: the Windows Imaging Component wrote a file whose blocks do not parse";
        return false;
    }
    if (s.metadata && !check_written(s.factory, bytes, s.delay, s.asked, error)) return false;
    warning->clear();
    if (!s.metadata)
        *warning =
            "the file has no timing or transparency (this system's imaging component cannot write GIF frame "
            "metadata): each frame is the whole canvas, shown at the viewer's own pace";
    gif->swap(bytes);
    return true;
}

}  // namespace picture
