// Sprite documents as handles: opened from a file's bytes or made empty,
// and their canvas, guides, colour map, 16-bit picture and open warnings.
// The sprite layer holds every rule; this only carries its document
// across the C boundary.
#include <inttypes.h>
#include <string.h>

#include <memory>

#include "capi/answer.h"
#include "capi/document_access.h"
#include "capi/handles.h"
#include "sprite/sprite_open.h"

namespace {

using capi::Format;
using capi::NeedArgument;
using capi::NeedArguments;
using capi::Outcome;
using namespace sti_sprite;

Outcome NeedMode(uint32_t mode) {
    if (mode == STI_CAPI_MODE_INDEXED || mode == STI_CAPI_MODE_RGB || mode == STI_CAPI_MODE_GRAY) return Outcome();
    return Format("%" PRIu32 " is not an image mode (0 indexed, 1 RGB, 2 grey).", mode);
}

// The bytes of a document, where the sprite layer takes a size_t.
Outcome NeedFileSize(const uint8_t* data, uint64_t size) {
    if (size > SIZE_MAX) return "The file does not fit this process's memory.";
    return size != 0 ? NeedArgument(data, "data") : Outcome();
}

// Opens through `open`, which fills the document of a new handle; the
// handle goes to the caller only when it succeeds.
template <class Open>
Outcome OpenDocument(StiCapiDocument** out, Open&& open) {
    std::unique_ptr<StiCapiDocument> made(new StiCapiDocument());
    std::string error;
    if (!open(made.get(), &error)) return error.empty() ? "The STI file could not be opened." : error;
    *out = made.release();
    return Outcome();
}

}  // namespace

static_assert(STI_CAPI_MODE_INDEXED == kModeIndexed && STI_CAPI_MODE_RGB == kModeRgb &&
                  STI_CAPI_MODE_GRAY == kModeGray,
              "the interface's modes are the sprite layer's");
static_assert(STI_CAPI_GUIDE_HORIZONTAL == kGuideHorizontal && STI_CAPI_GUIDE_VERTICAL == kGuideVertical,
              "the interface's guides are the sprite layer's");

extern "C" {

STI_CAPI_API int32_t sti_capi_document_open(const uint8_t* data, uint64_t size, const char* fileName,
                                            StiCapiDocument** document, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(document);
        Outcome missing = NeedArgument(document, "document");
        if (missing.empty()) missing = NeedFileSize(data, size);
        if (!missing.empty()) return missing;
        const std::string name = fileName != nullptr ? fileName : "";
        return OpenDocument(document, [&](StiCapiDocument* made, std::string* why) {
            return open_sprite(data, (size_t)size, name, &made->document, &made->warnings, why);
        });
    });
}

STI_CAPI_API int32_t sti_capi_document_open_thumbnail(const uint8_t* data, uint64_t size,
                                                      StiCapiDocument** thumbnail, uint32_t* fullWidth,
                                                      uint32_t* fullHeight, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(thumbnail);
        Outcome missing = NeedArgument(thumbnail, "thumbnail");
        if (missing.empty()) missing = NeedFileSize(data, size);
        if (!missing.empty()) return missing;
        uint32_t width = 0, height = 0;
        Outcome opened = OpenDocument(thumbnail, [&](StiCapiDocument* made, std::string* why) {
            return open_sprite_thumbnail(data, (size_t)size, &made->document, &width, &height, why);
        });
        if (!opened.empty()) return opened;
        if (fullWidth != nullptr) *fullWidth = width;
        if (fullHeight != nullptr) *fullHeight = height;
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_document_new(StiCapiDocument** document, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(document);
        Outcome missing = NeedArgument(document, "document");
        if (!missing.empty()) return missing;
        *document = new StiCapiDocument();
        return Outcome();
    });
}

STI_CAPI_API void sti_capi_document_free(StiCapiDocument* document) { delete document; }

STI_CAPI_API int32_t sti_capi_document_info(const StiCapiDocument* document, StiCapiDocumentInfo* info,
                                            StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{document, "document"}, {info, "info"}});
        if (!missing.empty()) return missing;
        const SpriteDocument& d = document->document;
        memset(info, 0, sizeof *info);
        info->mode = d.mode;
        info->width = d.width;
        info->height = d.height;
        info->layerCount = capi::CountOf(d.layers.size());
        info->guideCount = capi::CountOf(d.guides.size());
        info->colourCount = capi::CountOf(d.colormap.size() / 3);
        info->factCount = capi::CountOf(d.facts.size());
        info->warningCount = capi::CountOf(document->warnings.size());
        info->pictureSize = d.picture.size();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_document_set_canvas(StiCapiDocument* document, uint32_t mode, uint32_t width,
                                                  uint32_t height, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArgument(document, "document");
        if (missing.empty()) missing = NeedMode(mode);
        if (!missing.empty()) return missing;
        document->document.mode = (SpriteMode)mode;
        document->document.width = width;
        document->document.height = height;
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_document_guide(const StiCapiDocument* document, uint32_t index, StiCapiGuide* guide,
                                             StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{document, "document"}, {guide, "guide"}});
        if (missing.empty()) missing = capi::NeedIndex(index, document->document.guides.size(), "Guide", "guides");
        if (!missing.empty()) return missing;
        const SpriteGuide& from = document->document.guides[index];
        guide->orientation = from.orientation;
        guide->position = from.position;
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_document_set_guides(StiCapiDocument* document, const StiCapiGuide* guides,
                                                  uint32_t count, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArgument(document, "document");
        if (missing.empty() && count != 0) missing = NeedArgument(guides, "guides");
        if (!missing.empty()) return missing;
        std::vector<SpriteGuide> made(count);
        for (uint32_t i = 0; i < count; ++i) {
            if (guides[i].orientation != STI_CAPI_GUIDE_HORIZONTAL && guides[i].orientation != STI_CAPI_GUIDE_VERTICAL)
                return Format("Guide %" PRIu32 " has orientation %" PRIu32 " (0 horizontal, 1 vertical).", i,
                              guides[i].orientation);
            made[i].orientation = (SpriteGuideOrientation)guides[i].orientation;
            made[i].position = guides[i].position;
        }
        document->document.guides = std::move(made);
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_document_colormap(const StiCapiDocument* document, const uint8_t** colours,
                                                uint64_t* size, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{document, "document"}, {colours, "colours"}, {size, "size"}});
        if (!missing.empty()) return missing;
        *colours = capi::BytesOf(document->document.colormap);
        *size = document->document.colormap.size();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_document_set_colormap(StiCapiDocument* document, const uint8_t* colours,
                                                    uint64_t size, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArgument(document, "document");
        if (missing.empty() && size != 0) missing = NeedArgument(colours, "colours");
        if (!missing.empty()) return missing;
        if (size % 3 != 0) return Format("A colour map is 3 bytes an entry; %" PRIu64 " bytes were given.", size);
        document->document.colormap.assign(colours, colours + size);
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_document_picture(const StiCapiDocument* document, const uint8_t** rgb,
                                               uint64_t* size, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{document, "document"}, {rgb, "rgb"}, {size, "size"}});
        if (!missing.empty()) return missing;
        *rgb = capi::BytesOf(document->document.picture);
        *size = document->document.picture.size();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_document_set_picture(StiCapiDocument* document, const uint8_t* rgb, uint64_t size,
                                                   StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArgument(document, "document");
        if (missing.empty() && size != 0) missing = NeedArgument(rgb, "rgb");
        if (!missing.empty()) return missing;
        // The sprite layer's save judges the size against the canvas.
        document->document.picture.assign(rgb, rgb + size);
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_document_warning(const StiCapiDocument* document, uint32_t index,
                                               const char** text, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{document, "document"}, {text, "text"}});
        if (missing.empty()) missing = capi::NeedIndex(index, document->warnings.size(), "Warning", "warnings");
        if (!missing.empty()) return missing;
        *text = document->warnings[index].c_str();
        return Outcome();
    });
}

}
