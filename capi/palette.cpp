// The palette library over RGBA pixels: a palette made from a picture's
// opaque colours, and the mapping of pixels to indices over a palette.
// Alpha below 128 is transparency; no colour stands for it.
#include <inttypes.h>
#include <stdlib.h>
#include <string.h>

#include "capi/answer.h"
#include "capi/palette_maker.h"
#include "palette/document_palette.h"
#include "palette/map_colours.h"

namespace {

using capi::Format;
using capi::NeedArgument;
using capi::Outcome;

// The palette library counts pixels in 32 bits and sums channel values
// of up to this many pixels in 64.
const uint64_t kMaxPixels = (uint64_t)30000 * 30000;
const uint64_t kPaletteSize = 768;
const RgbLayout kRgba = {1, 4};

Outcome NeedPixels(const uint8_t* rgba, uint64_t pixelCount) {
    if (pixelCount > kMaxPixels) {
        return Format("The picture has %" PRIu64 " pixels; the palette library takes up to 30000 x 30000.",
                      pixelCount);
    }
    // Four bytes a pixel of at most 9 x 10^8: below 2^32, in any address space.
    return pixelCount != 0 ? NeedArgument(rgba, "rgba") : Outcome();
}

Outcome NeedPalette(const uint8_t* palette, uint64_t paletteSize) {
    Outcome missing = NeedArgument(palette, "palette");
    if (!missing.empty()) return missing;
    return paletteSize == kPaletteSize ? Outcome() : "A palette is 768 bytes: 256 x (red, green, blue).";
}

// 1 where the pixel is opaque (alpha 128 and above), else 0; null when
// the memory cannot be had (or there are no pixels).
uint8_t* OpaqueMask(const uint8_t* rgba, uint64_t pixelCount) {
    uint8_t* mask = (uint8_t*)malloc(pixelCount != 0 ? (size_t)pixelCount : 1);
    if (mask == nullptr) return nullptr;
    for (uint64_t i = 0; i < pixelCount; ++i) mask[i] = (uint8_t)(rgba[4 * i + 3] >= 128);
    return mask;
}

}  // namespace

extern "C" {

STI_CAPI_API int32_t sti_capi_palette_make(const uint8_t* rgba, uint64_t pixelCount, uint8_t* palette,
                                           uint64_t paletteSize, uint32_t* maker, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedPixels(rgba, pixelCount);
        if (missing.empty()) missing = NeedPalette(palette, paletteSize);
        if (!missing.empty()) return missing;
        uint8_t* mask = OpaqueMask(rgba, pixelCount);
        if (mask == nullptr) return capi::kOutOfMemory;
        // Made apart, so that a failure leaves the caller's palette as it was.
        uint8_t made[768] = {0};
        ColourIndices known;
        const PaletteMaker how = MakeDocumentPalette(rgba, mask, (size_t)pixelCount, kRgba, made, &known);
        FreeColourIndices(&known);
        free(mask);
        if (how == PaletteMaker::noMemory) return capi::kOutOfMemory;
        memcpy(palette, made, sizeof made);
        if (maker != nullptr) *maker = capi::PaletteMakerCode(how);
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_palette_map(const uint8_t* rgba, uint64_t pixelCount, const uint8_t* palette,
                                          uint64_t paletteSize, const uint8_t* oldIndices, uint8_t* indices,
                                          uint64_t capacity, StiCapiMapCounts* counts, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedPixels(rgba, pixelCount);
        if (missing.empty()) missing = NeedPalette(palette, paletteSize);
        if (missing.empty() && pixelCount != 0) missing = NeedArgument(indices, "indices");
        if (!missing.empty()) return missing;
        if (capacity < pixelCount) {
            return Format("%" PRIu64 " pixels need %" PRIu64 " bytes of indices; the buffer holds %" PRIu64 ".",
                          pixelCount, pixelCount, capacity);
        }
        uint8_t* mask = OpaqueMask(rgba, pixelCount);
        if (mask == nullptr) return capi::kOutOfMemory;
        ColourMapping mapping{};
        mapping.rgb = rgba;
        mapping.mask = mask;
        mapping.revertIndices = oldIndices;
        mapping.count = (size_t)pixelCount;
        mapping.palette = palette;
        // The alpha says where the picture is transparent, so an opaque
        // pixel never takes index 0.
        mapping.keepsIndexZero = false;
        mapping.layout = kRgba;
        mapping.countsEntryZero = true;
        const MappingCounts made = MapColours(mapping, indices);
        free(mask);
        if (counts != nullptr) {
            counts->unchanged = made.unchanged;
            counts->madeOpaque = made.madeOpaque;
            counts->entryZeroOpaque = made.entryZeroOpaque;
        }
        return Outcome();
    });
}

}
