// A new file from a picture, as "stihost save IN.png OUT.sti" writes it:
// the editor's module saving a new RGB document, whose palette library
// calls are made here with the same arguments in the same order, on the
// picture laid out as the module holds it (three colour planes and a
// transparency plane decided at 128), so that both give the same palette
// and indices. The one page's stream, header and table are the codec's.
#include <inttypes.h>
#include <stdlib.h>
#include <string.h>

#include "capi/answer.h"
#include "capi/handles.h"
#include "palette/document_palette.h"
#include "palette/map_colours.h"
#include "palette/median_cut.h"
#include "sti/sti.h"

namespace {

using capi::Format;
using capi::Outcome;

// The largest side the module saves.
const uint32_t kLargestSide = 30000;
const uint8_t kOpaqueFrom = 128;

// The module's buffers: colour planes R, G, B (which the mapping then
// overwrites with the indices), and the transparency plane as 0 or 255.
struct Planes {
    uint8_t* rgb = nullptr;
    uint8_t* mask = nullptr;
    ~Planes() {
        free(rgb);
        free(mask);
    }
};

bool SplitPlanes(const uint8_t* rgba, size_t n, Planes* planes) {
    planes->rgb = (uint8_t*)malloc(3 * n);
    planes->mask = (uint8_t*)malloc(n);
    if (planes->rgb == nullptr || planes->mask == nullptr) return false;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = rgba + 4 * i;
        planes->rgb[i] = p[0];
        planes->rgb[n + i] = p[1];
        planes->rgb[2 * n + i] = p[2];
        planes->mask[i] = p[3] < kOpaqueFrom ? 0 : 255;
    }
    return true;
}

uint32_t MakerCode(PaletteMaker maker) {
    switch (maker) {
    case PaletteMaker::exact: return STI_CAPI_PALETTE_EXACT;
    case PaletteMaker::medianCut: return STI_CAPI_PALETTE_MEDIAN_CUT;
    case PaletteMaker::refined: return STI_CAPI_PALETTE_REFINED;
    case PaletteMaker::noMemory: break;
    }
    return 0;
}

// The palette made from the planes and every pixel's index, written over
// the red plane's start; false when memory runs out.
bool MapPlanes(const Planes& planes, size_t n, uint8_t* palette, PaletteMaker* maker) {
    const RgbLayout layout = RgbPlanes(n);
    ColourIndices known;
    memset(&known, 0, sizeof known);
    *maker = MakeDocumentPalette(planes.rgb, planes.mask, n, layout, palette, &known);
    if (*maker == PaletteMaker::noMemory) return false;
    ColourMapping mapping;
    mapping.rgb = planes.rgb;
    mapping.mask = planes.mask;
    mapping.revertIndices = nullptr;
    mapping.count = n;
    mapping.palette = palette;
    // A new picture's transparency is its alpha: no opaque pixel takes 0.
    mapping.keepsIndexZero = false;
    mapping.layout = layout;
    mapping.known = known.byRank != nullptr ? &known : nullptr;
    mapping.countsEntryZero = false;
    MapColours(mapping, planes.rgb);
    FreeColourIndices(&known);
    return true;
}

Outcome NeedPicture(const uint8_t* rgba, uint64_t size, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide)
        return Format("A new file's picture is 1 to 30000 pixels each way, as stihost saves it; this one is %" PRIu32
                      " x %" PRIu32 ".",
                      width, height);
    // Both sides at most 30000: the product fits.
    const uint64_t bytes = 4 * (uint64_t)width * height;
    if (size != bytes)
        return Format("%" PRIu32 " x %" PRIu32 " RGBA pixels are %" PRIu64 " bytes, not %" PRIu64 ".", width, height,
                      bytes, size);
    if (bytes > SIZE_MAX / 2) return "The picture does not fit this process's memory.";
    return capi::NeedArgument(rgba, "rgba");
}

}  // namespace

extern "C" {

STI_CAPI_API int32_t sti_capi_sti_from_picture(const uint8_t* rgba, uint64_t size, uint32_t width, uint32_t height,
                                               uint32_t* maker, StiCapiBytes** file, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(file);
        Outcome wrong = capi::NeedArgument(file, "file");
        if (wrong.empty()) wrong = NeedPicture(rgba, size, width, height);
        if (!wrong.empty()) return wrong;
        const size_t n = (size_t)width * height;
        Planes planes;
        uint8_t palette[STI_PALETTE_SIZE] = {0};
        PaletteMaker made = PaletteMaker::noMemory;
        if (!SplitPlanes(rgba, n, &planes) || !MapPlanes(planes, n, palette, &made)) return capi::kOutOfMemory;
        StiWriteInput input;
        memset(&input, 0, sizeof input);
        input.width = (uint16_t)width;
        input.height = (uint16_t)height;
        input.palette = palette;
        input.indices = planes.rgb;
        uint8_t* encoded = nullptr;
        uint64_t encodedSize = 0;
        char why[256] = "";
        if (!sti_write(&input, &encoded, &encodedSize, why, sizeof why)) return why;
        StiCapiBytes* bytes = capi::WrapBytes(encoded, encodedSize);
        if (bytes == nullptr) return capi::kOutOfMemory;
        if (maker != nullptr) *maker = MakerCode(made);
        *file = bytes;
        return Outcome();
    });
}

}
