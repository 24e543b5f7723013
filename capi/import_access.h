// What the import entries share: the checks of a picture the front end
// gives, and the pictures an exported folder holds, as the core's import
// reads them.
#ifndef CAPI_IMPORT_ACCESS_H
#define CAPI_IMPORT_ACCESS_H

#include <stdint.h>

#include <memory>
#include <vector>

#include "capi/answer.h"
#include "capi/handles.h"
#include "convert/import_picture.h"

namespace capi {

// The buffers of a picture as StiCapiPngInfo says the front end gives
// them.
struct PngBuffers {
    const StiCapiPngInfo* info;
    const uint8_t* samples;
    uint64_t samplesSize;
    const uint8_t* palette;
    uint64_t paletteSize;
    const uint8_t* alpha;
    uint64_t alphaSize;
};

// Checks the picture and makes *view look at it. One past sticonv's page
// limits is refused with its words ("PNG of 70000 x 2 pixels is larger
// than a page can be (65535 x 65535)") unless `passOverLimits`, when the
// view gets its size alone, for the import to refuse it as sticonv does.
Outcome ViewPngBuffers(const PngBuffers& given, bool passOverLimits, sticonv::ImportPicture* view);

// A copy of a picture that ViewPngBuffers accepted, for a folder to hold.
std::shared_ptr<const CapiHeldFile> HoldPicture(const sticonv::ImportPicture& view);

// A held picture as the import reads it: a given one as it was given, a
// page of the exported file as export's PNG of it (indexed on the file's
// palette with only index 0 transparent, or RGB), decoded into *decoded.
// Fails with export's message where the page does not decode.
Outcome ViewHeldPicture(const CapiHeldFile& held, std::vector<uint8_t>* decoded, sticonv::ImportPicture* view);

}  // namespace capi

#endif
