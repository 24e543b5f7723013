#include "capi/import_access.h"

#include <inttypes.h>

#include "capi/convert_access.h"
#include "convert/page_limits.h"

namespace capi {

namespace {

// The tRNS of a page export writes: index 0 fully transparent.
const uint8_t kExportTrns[1] = {0};

Outcome NeedKind(const StiCapiPngInfo& info) {
    const uint32_t type = info.colourType;
    if (type != 0 && type != 2 && type != 3 && type != 4 && type != 6)
        return Format("colourType is %" PRIu32 "; a PNG's colour type is 0, 2, 3, 4 or 6.", type);
    if (info.keyed > 1) return Format("keyed is %" PRIu32 "; it is 0 or 1.", info.keyed);
    if (info.keyed == 1 && type != 0 && type != 2)
        return "keyed is 1 only for a grey or RGB PNG (colour type 0 or 2): the others keep no tRNS colour key.";
    if (info.width == 0 || info.height == 0) return "A PNG is at least 1 x 1 pixels.";
    return Outcome();
}

Outcome NeedBlock(const uint8_t* data, uint64_t size, const char* name) {
    return size != 0 ? NeedArgument(data, name) : Outcome();
}

// Both sides are within a page's limits: their products fit.
Outcome NeedSizes(const PngBuffers& given) {
    const StiCapiPngInfo& info = *given.info;
    const uint64_t pixels = (uint64_t)info.width * info.height;
    const bool indexed = info.colourType == 3;
    const uint64_t samples = indexed ? pixels : 4 * pixels;
    if (given.samplesSize != samples)
        return Format("A %" PRIu32 " x %" PRIu32 " %s PNG gives %" PRIu64 " bytes of samples, not %" PRIu64 ".",
                      info.width, info.height, indexed ? "indexed" : "non-indexed", samples, given.samplesSize);
    if (!indexed && (given.paletteSize != 0 || given.alphaSize != 0))
        return "Only an indexed PNG (colour type 3) gives a palette and alpha.";
    if (indexed && (given.paletteSize % 3 != 0 || given.paletteSize < 3 || given.paletteSize > 768))
        return Format("An indexed PNG's palette is 1 to 256 entries of 3 bytes, not %" PRIu64 " bytes.",
                      given.paletteSize);
    if (indexed && given.alphaSize > given.paletteSize / 3)
        return Format("The tRNS has %" PRIu64 " entries for a palette of %" PRIu64 "; it has one at most for each.",
                      given.alphaSize, given.paletteSize / 3);
    Outcome missing = NeedBlock(given.samples, given.samplesSize, "samples");
    if (missing.empty()) missing = NeedBlock(given.palette, given.paletteSize, "palette");
    if (missing.empty()) missing = NeedBlock(given.alpha, given.alphaSize, "alpha");
    return missing;
}

}  // namespace

Outcome ViewPngBuffers(const PngBuffers& given, bool passOverLimits, sticonv::ImportPicture* view) {
    Outcome wrong = NeedArgument(given.info, "info");
    if (wrong.empty()) wrong = NeedKind(*given.info);
    if (!wrong.empty()) return wrong;
    const StiCapiPngInfo& info = *given.info;
    *view = sticonv::ImportPicture();
    view->width = info.width;
    view->height = info.height;
    view->colourType = (uint8_t)info.colourType;
    view->keyed = info.keyed == 1;
    view->indexed = info.colourType == 3;
    const std::string refusal = sticonv::check_page_size(info.width, info.height);
    if (!refusal.empty()) return passOverLimits ? Outcome() : "PNG of " + refusal;
    wrong = NeedSizes(given);
    if (!wrong.empty()) return wrong;
    // Within a page's limits every size fits size_t.
    view->samples = given.samples;
    view->sampleCount = (size_t)given.samplesSize;
    view->palette = given.palette;
    view->paletteSize = (size_t)given.paletteSize;
    view->alpha = given.alpha;
    view->alphaSize = (size_t)given.alphaSize;
    return Outcome();
}

std::shared_ptr<const CapiHeldFile> HoldPicture(const sticonv::ImportPicture& view) {
    std::shared_ptr<CapiHeldFile> held = std::make_shared<CapiHeldFile>();
    held->kind = CapiHeldFile::Kind::kPicture;
    held->width = view.width;
    held->height = view.height;
    held->colourType = view.colourType;
    held->keyed = view.keyed;
    held->samples.assign(view.samples, view.samples + view.sampleCount);
    if (view.paletteSize != 0) held->palette.assign(view.palette, view.palette + view.paletteSize);
    if (view.alphaSize != 0) held->alpha.assign(view.alpha, view.alpha + view.alphaSize);
    return held;
}

Outcome ViewHeldPicture(const CapiHeldFile& held, std::vector<uint8_t>* decoded, sticonv::ImportPicture* view) {
    *view = sticonv::ImportPicture();
    if (held.kind == CapiHeldFile::Kind::kPicture) {
        view->width = held.width;
        view->height = held.height;
        view->colourType = (uint8_t)held.colourType;
        view->keyed = held.keyed;
        view->indexed = held.colourType == 3;
        view->samples = held.samples.data();
        view->sampleCount = held.samples.size();
        view->palette = held.palette.data();
        view->paletteSize = held.palette.size();
        view->alpha = held.alpha.data();
        view->alphaSize = held.alpha.size();
        return Outcome();
    }
    const sticonv::ParsedSti& sti = *held.sti;
    sticonv::Failure failure;
    if (!sticonv::decode_page(sti, held.page, held.name, decoded, &failure)) return FailureOutcome(failure);
    const sticonv::PageEntry entry = sticonv::page_entry(sti, held.page);
    view->width = entry.width;
    view->height = entry.height;
    if (sti.kind == sticonv::StiKind::kRgb16) {
        // Export's RGB PNG, read as RGBA without a tRNS.
        std::vector<uint8_t> rgba(decoded->size() / 3 * 4);
        for (size_t at = 0, to = 0; at + 2 < decoded->size(); at += 3, to += 4) {
            rgba[to] = (*decoded)[at];
            rgba[to + 1] = (*decoded)[at + 1];
            rgba[to + 2] = (*decoded)[at + 2];
            rgba[to + 3] = 255;
        }
        decoded->swap(rgba);
        view->colourType = 2;
        view->samples = decoded->data();
        view->sampleCount = decoded->size();
        return Outcome();
    }
    view->colourType = 3;
    view->indexed = true;
    view->samples = decoded->data();
    view->sampleCount = decoded->size();
    view->palette = sti.image.palette;
    view->paletteSize = STI_PALETTE_SIZE;
    view->alpha = kExportTrns;
    view->alphaSize = sizeof kExportTrns;
    return Outcome();
}

}  // namespace capi
