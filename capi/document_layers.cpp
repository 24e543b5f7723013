// A document's layers, bottom first: read, inserted, replaced, removed and
// moved. A layer given from outside is checked only for what the C
// boundary must know (its pixels' size against its form and size); what
// a file can hold the sprite layer's save judges.
#include <inttypes.h>
#include <string.h>

#include <algorithm>

#include "capi/document_access.h"
#include "sprite/sprite_document.h"

namespace {

using capi::Format;
using capi::NeedArgument;
using capi::NeedArguments;
using capi::Outcome;
using namespace sti_sprite;

static_assert(STI_CAPI_PIXELS_NONE == kPixelsNone && STI_CAPI_PIXELS_INDEXED == kPixelsIndexed &&
                  STI_CAPI_PIXELS_INDEXED_ALPHA == kPixelsIndexedAlpha && STI_CAPI_PIXELS_RGB == kPixelsRgb,
              "the interface's pixel forms are the sprite layer's");

// A layer of `info` with `name` and `size` bytes of pixels, or why not.
Outcome MakeLayer(const StiCapiLayerInfo* info, const char* name, const uint8_t* pixels, uint64_t size,
                  SpriteLayer* layer) {
    Outcome missing = NeedArguments({{info, "info"}, {name, "name"}});
    if (!missing.empty()) return missing;
    if (info->form > STI_CAPI_PIXELS_RGB) {
        return Format("Layer \"%s\": %" PRIu32 " is not a pixel form (0 none, 1 indexed, 2 indexed with alpha, 3 RGB).",
                      name, info->form);
    }
    const uint32_t perPixel = bytes_per_pixel((SpritePixels)info->form);
    // Two 32-bit factors fit 64 bits; at most 3 bytes a pixel may not.
    const uint64_t area = (uint64_t)info->width * info->height;
    if (perPixel != 0 && area > UINT64_MAX / perPixel) return Format("Layer \"%s\" is too large to hold.", name);
    const uint64_t wanted = area * perPixel;
    if (size != wanted) {
        return Format("Layer \"%s\" of %" PRIu32 " x %" PRIu32 " pixels of %" PRIu32 " bytes is %" PRIu64
                      " bytes; %" PRIu64 " were given.",
                      name, info->width, info->height, perPixel, wanted, size);
    }
    if (size > SIZE_MAX) return Format("Layer \"%s\" does not fit this process's memory.", name);
    if (size != 0) missing = NeedArgument(pixels, "pixels");
    if (!missing.empty()) return missing;
    layer->name = name;
    layer->x = info->x;
    layer->y = info->y;
    layer->width = info->width;
    layer->height = info->height;
    layer->form = (SpritePixels)info->form;
    layer->pixels.assign(pixels, pixels + size);
    layer->isGroup = info->isGroup != 0;
    return Outcome();
}

Outcome NeedLayer(const StiCapiDocument* document, uint32_t index) {
    Outcome missing = NeedArgument(document, "document");
    if (!missing.empty()) return missing;
    return capi::NeedIndex(index, document->document.layers.size(), "Layer", "layers");
}

}  // namespace

namespace capi {

Outcome NeedIndex(uint64_t index, size_t count, const char* what, const char* plural) {
    if (index < count) return Outcome();
    return Format("%s %" PRIu64 " does not exist: the document has %" PRIu64 " %s.", what, index, (uint64_t)count,
                  plural);
}

}  // namespace capi

extern "C" {

STI_CAPI_API int32_t sti_capi_document_layer(const StiCapiDocument* document, uint32_t index,
                                             StiCapiLayerInfo* info, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedLayer(document, index);
        if (missing.empty()) missing = NeedArgument(info, "info");
        if (!missing.empty()) return missing;
        const SpriteLayer& layer = document->document.layers[index];
        memset(info, 0, sizeof *info);
        info->x = layer.x;
        info->y = layer.y;
        info->width = layer.width;
        info->height = layer.height;
        info->form = layer.form;
        info->isGroup = layer.isGroup ? 1 : 0;
        info->factCount = capi::CountOf(layer.facts.size());
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_document_layer_name(const StiCapiDocument* document, uint32_t index,
                                                  const char** name, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedLayer(document, index);
        if (missing.empty()) missing = NeedArgument(name, "name");
        if (!missing.empty()) return missing;
        *name = document->document.layers[index].name.c_str();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_document_layer_pixels(const StiCapiDocument* document, uint32_t index,
                                                    const uint8_t** pixels, uint64_t* size, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedLayer(document, index);
        if (missing.empty()) missing = NeedArgument(pixels, "pixels");
        if (missing.empty()) missing = NeedArgument(size, "size");
        if (!missing.empty()) return missing;
        const std::vector<uint8_t>& held = document->document.layers[index].pixels;
        *pixels = capi::BytesOf(held);
        *size = held.size();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_document_insert_layer(StiCapiDocument* document, uint32_t position,
                                                    const StiCapiLayerInfo* info, const char* name,
                                                    const uint8_t* pixels, uint64_t size, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArgument(document, "document");
        if (!missing.empty()) return missing;
        std::vector<SpriteLayer>& layers = document->document.layers;
        // The top is a place too: one past the last layer.
        if (position > layers.size()) {
            return Format("Layer place %" PRIu32 " is above the top: the document has %" PRIu64 " layers.", position,
                          (uint64_t)layers.size());
        }
        if (layers.size() >= capi::kMaxLayers) return "The document holds as many layers as it can.";
        SpriteLayer layer;
        Outcome made = MakeLayer(info, name, pixels, size, &layer);
        if (!made.empty()) return made;
        layers.insert(layers.begin() + position, std::move(layer));
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_document_set_layer(StiCapiDocument* document, uint32_t index,
                                                 const StiCapiLayerInfo* info, const char* name,
                                                 const uint8_t* pixels, uint64_t size, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedLayer(document, index);
        if (!missing.empty()) return missing;
        SpriteLayer layer;
        Outcome made = MakeLayer(info, name, pixels, size, &layer);
        if (!made.empty()) return made;
        SpriteLayer& kept = document->document.layers[index];
        layer.facts = std::move(kept.facts);
        kept = std::move(layer);
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_document_remove_layer(StiCapiDocument* document, uint32_t index,
                                                    StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedLayer(document, index);
        if (!missing.empty()) return missing;
        std::vector<SpriteLayer>& layers = document->document.layers;
        layers.erase(layers.begin() + index);
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_document_move_layer(StiCapiDocument* document, uint32_t from, uint32_t to,
                                                  StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedLayer(document, from);
        if (missing.empty()) missing = NeedLayer(document, to);
        if (!missing.empty()) return missing;
        std::vector<SpriteLayer>& layers = document->document.layers;
        if (from < to) {
            std::rotate(layers.begin() + from, layers.begin() + from + 1, layers.begin() + to + 1);
        } else {
            std::rotate(layers.begin() + to, layers.begin() + from, layers.begin() + from + 1);
        }
        return Outcome();
    });
}

}
