#include "save_sequence.h"

#include <string.h>

#include <unordered_map>
#include <utility>
#include <vector>

#include "open_sequence.h"

namespace {

const int32_t kLargestSide = 30000;
// Alpha below this is transparent, as the module decides its transparency
// plane.
const uint8_t kOpaqueFrom = 128;

struct Rgba {
    uint8_t r, g, b, a;
};

// Pixel i of the PNG as R, G, B, A whatever its channel count and layout.
Rgba PixelAt(const PngImage& png, size_t i) {
    const bool planes = png.layout == PngLayout::planes;
    const size_t step = planes ? (size_t)png.width * (size_t)png.height : 1;
    const uint8_t* s = png.samples.data() + (planes ? i : i * (size_t)png.channels);
    switch (png.channels) {
        case 1: return Rgba{s[0], s[0], s[0], 255};
        case 2: return Rgba{s[0], s[0], s[0], s[step]};
        case 3: return Rgba{s[0], s[step], s[2 * step], 255};
        default: return Rgba{s[0], s[step], s[2 * step], s[3 * step]};
    }
}

bool HasAlpha(const PngImage& png) { return png.channels == 2 || png.channels == 4; }

bool CheckPng(const PngImage& png, std::string* error) {
    if (png.channels < 1 || png.channels > 4 || png.width < 1 || png.height < 1 ||
        png.samples.size() != (size_t)png.width * (size_t)png.height * (size_t)png.channels) {
        *error = "the PNG holds no usable picture";
        return false;
    }
    if (png.width > kLargestSide || png.height > kLargestSide) {
        *error = "the PNG is larger than 30000 x 30000 pixels, the most an STI page can hold";
        return false;
    }
    return true;
}

// Planes from the PNG: `colourPlanes` (3 for R, G, B; 1 for the luminance),
// then, when the document has one, the alpha as the transparency plane.
void FillColourPlanes(const PngImage& png, int colourPlanes, Document* document) {
    const bool alphaPlane = document->planes > colourPlanes;
    size_t count = (size_t)png.width * (size_t)png.height;
    uint8_t* alpha = document->pixels.data() + (size_t)colourPlanes * count;
    for (size_t i = 0; i < count; ++i) {
        Rgba p = PixelAt(png, i);
        if (colourPlanes == 3) {
            document->pixels[i] = p.r;
            document->pixels[count + i] = p.g;
            document->pixels[2 * count + i] = p.b;
        } else {
            document->pixels[i] = (uint8_t)((77 * p.r + 150 * p.g + 29 * p.b + 128) >> 8);
        }
        if (alphaPlane) alpha[i] = p.a;
    }
}

// Index 0 of an STI file is transparency, so the table always keeps one
// entry for it (the module moves it to 0) and opaque colours take the
// others: at most 255 of them.
bool IndexedFromPng(const PngImage& png, int32_t transparentIndex, Document* document, std::string* error) {
    size_t count = (size_t)png.width * (size_t)png.height;
    if (transparentIndex < 0 || transparentIndex > 255) {
        *error = "the transparent index must lie in 0..255";
        return false;
    }
    const int32_t reserved = transparentIndex;
    if (!document->Reset(plugInModeIndexedColor, 8, 1, png.width, png.height)) {
        *error = "the document is too large for the host";
        return false;
    }
    document->transparentIndex = reserved;
    document->transparencyPlane = -1;
    std::unordered_map<uint32_t, uint8_t> table;
    int next = 0;
    for (size_t i = 0; i < count; ++i) {
        Rgba p = PixelAt(png, i);
        if (p.a < kOpaqueFrom) {
            document->pixels[i] = (uint8_t)reserved;
            continue;
        }
        uint32_t key = ((uint32_t)p.r << 16) | ((uint32_t)p.g << 8) | p.b;
        auto found = table.find(key);
        if (found == table.end()) {
            if (next == reserved) ++next;
            if (next > 255) {
                *error = "indexed mode needs a PNG with at most 255 opaque colours (one entry stands for "
                         "transparency)";
                return false;
            }
            document->redLUT[next] = p.r;
            document->greenLUT[next] = p.g;
            document->blueLUT[next] = p.b;
            found = table.emplace(key, (uint8_t)next++).first;
        }
        document->pixels[i] = found->second;
    }
    return true;
}

}  // namespace

bool ParseSaveMode(const std::string& text, SaveMode* mode) {
    if (text == "rgb") *mode = SaveMode::rgb;
    else if (text == "gray") *mode = SaveMode::gray;
    else if (text == "indexed") *mode = SaveMode::indexed;
    else return false;
    return true;
}

bool DocumentFromPng(PngImage&& png, SaveMode mode, int32_t transparentIndex, Document* document,
                     std::string* error) {
    if (!CheckPng(png, error)) return false;
    *document = Document();
    if (mode == SaveMode::indexed) return IndexedFromPng(png, transparentIndex, document, error);
    const bool rgb = mode == SaveMode::rgb;
    const int colourPlanes = rgb ? 3 : 1;
    const int16_t docMode = rgb ? plugInModeRGBColor : plugInModeGrayScale;
    const int16_t planes = (int16_t)(colourPlanes + (HasAlpha(png) ? 1 : 0));
    // Planes that already are the document's (R, G, B or grey, then any
    // alpha) become it without a copy.
    const bool samePlanes = png.layout == PngLayout::planes && (rgb ? png.channels >= 3 : png.channels <= 2);
    const bool shaped = samePlanes ? document->Adopt(docMode, planes, png.width, png.height, std::move(png.samples))
                                   : document->Reset(docMode, 8, planes, png.width, png.height);
    if (!shaped) {
        *error = "the document is too large for the host";
        return false;
    }
    if (!samePlanes) FillColourPlanes(png, colourPlanes, document);
    document->transparencyPlane = HasAlpha(png) ? colourPlanes : -1;
    return true;
}

// The PNG's alpha becomes the transparency plane; a PNG without alpha is
// a flattened picture, a document of three planes without one.
bool ReplacePixels(const PngImage& png, Document* document, std::string* error) {
    if (!CheckPng(png, error)) return false;
    const bool alpha = HasAlpha(png);
    if (!document->Reset(plugInModeRGBColor, 8, alpha ? 4 : 3, png.width, png.height)) {
        *error = "the document is too large for the host";
        return false;
    }
    document->transparencyPlane = alpha ? 3 : -1;
    FillColourPlanes(png, 3, document);
    return true;
}

int16_t RunEdit(Host& host, const std::string& input, const std::string& output, const char* page,
                const PngImage* replacement, std::string* error, bool* hostFailed) {
    bool openFailed = false;
    int16_t result = OpenStiFile(host, input, page, error, &openFailed);
    bool failedHere = openFailed;
    if (result == noErr && replacement != nullptr && !ReplacePixels(*replacement, &host.document, error)) {
        failedHere = true;
        result = formatCannotRead;
    }
    if (result == noErr) {
        error->clear();
        int16_t failed = -1;
        result = host.RunSave(output, error, &failed);
        failedHere = result != noErr && failed == -1;
    }
    if (hostFailed != nullptr) *hostFailed = failedHere;
    return result;
}
