// How the palette library made a palette, as the interface names it.
#ifndef CAPI_PALETTE_MAKER_H
#define CAPI_PALETTE_MAKER_H

#include <stdint.h>

#include "capi/sti_capi.h"
#include "palette/document_palette.h"

namespace capi {

// STI_CAPI_PALETTE_...; 0 for noMemory, which no made palette has.
inline uint32_t PaletteMakerCode(PaletteMaker maker) {
    switch (maker) {
    case PaletteMaker::exact: return STI_CAPI_PALETTE_EXACT;
    case PaletteMaker::medianCut: return STI_CAPI_PALETTE_MEDIAN_CUT;
    case PaletteMaker::refined: return STI_CAPI_PALETTE_REFINED;
    case PaletteMaker::noMemory: break;
    }
    return 0;
}

}  // namespace capi

#endif
