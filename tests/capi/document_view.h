// document_view.h - a whole sprite document read through the C interface
// into plain values, and a document's save, for the tests and the
// transcript that compares the library's builds.
#ifndef STI_TESTS_CAPI_DOCUMENT_VIEW_H
#define STI_TESTS_CAPI_DOCUMENT_VIEW_H

#include <stdint.h>
#include <string.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "capi_test_support.h"

namespace capi_test {

using Facts = std::map<std::string, Bytes>;

struct LayerView {
    std::string name;
    StiCapiLayerInfo info{};
    Bytes pixels;
    std::vector<std::pair<std::string, Bytes>> facts;  // in the document's order
};

struct DocumentView {
    StiCapiDocumentInfo info{};
    std::vector<StiCapiGuide> guides;
    Bytes colormap;
    Bytes picture;
    std::vector<std::pair<std::string, Bytes>> facts;  // the image's, in the document's order
    std::vector<LayerView> layers;                      // bottom first
    std::vector<std::string> warnings;
};

inline Facts FactMap(const std::vector<std::pair<std::string, Bytes>>& facts) {
    return Facts(facts.begin(), facts.end());
}

inline Bytes Text(const char* text) { return Bytes(text, text + strlen(text)); }

// The facts of `layer` (STI_CAPI_IMAGE for the image's), `count` of them;
// "" or the first failed call's message.
inline std::string ReadFacts(const StiCapiDocument* document, int32_t layer, uint32_t count,
                             std::vector<std::pair<std::string, Bytes>>* facts) {
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        const uint8_t* bytes = nullptr;
        uint64_t size = 0;
        const std::string said = SAID(Capi().document_fact(document, layer, i, &name, &bytes, &size, e));
        if (!said.empty()) return said;
        facts->emplace_back(name, Block(bytes, size));
    }
    return "";
}

inline std::string ReadLayer(const StiCapiDocument* document, uint32_t index, LayerView* layer) {
    const char* name = nullptr;
    const uint8_t* pixels = nullptr;
    uint64_t size = 0;
    std::string said = SAID(Capi().document_layer(document, index, &layer->info, e));
    if (said.empty()) said = SAID(Capi().document_layer_name(document, index, &name, e));
    if (said.empty()) said = SAID(Capi().document_layer_pixels(document, index, &pixels, &size, e));
    if (!said.empty()) return said;
    layer->name = name;
    layer->pixels = Block(pixels, size);
    return ReadFacts(document, (int32_t)index, layer->info.factCount, &layer->facts);
}

// Everything the document holds; "" or the first failed call's message.
inline std::string ReadDocument(const StiCapiDocument* document, DocumentView* view) {
    *view = DocumentView();
    const uint8_t* block = nullptr;
    uint64_t size = 0;
    std::string said = SAID(Capi().document_info(document, &view->info, e));
    if (!said.empty()) return said;
    for (uint32_t i = 0; i < view->info.guideCount && said.empty(); ++i) {
        StiCapiGuide guide{};
        said = SAID(Capi().document_guide(document, i, &guide, e));
        view->guides.push_back(guide);
    }
    if (said.empty()) said = SAID(Capi().document_colormap(document, &block, &size, e));
    if (said.empty()) view->colormap = Block(block, size);
    if (said.empty()) said = SAID(Capi().document_picture(document, &block, &size, e));
    if (said.empty()) view->picture = Block(block, size);
    if (said.empty()) said = ReadFacts(document, STI_CAPI_IMAGE, view->info.factCount, &view->facts);
    view->layers.resize(view->info.layerCount);
    for (uint32_t i = 0; i < view->info.layerCount && said.empty(); ++i) said = ReadLayer(document, i, &view->layers[i]);
    for (uint32_t i = 0; i < view->info.warningCount && said.empty(); ++i) {
        const char* text = nullptr;
        said = SAID(Capi().document_warning(document, i, &text, e));
        if (said.empty()) view->warnings.push_back(text);
    }
    return said;
}

struct SavedView {
    Bytes file;
    std::vector<std::string> warnings;
};

// The document's save; "" or the refusal.
inline std::string SaveDocument(const StiCapiDocument* document, SavedView* view) {
    *view = SavedView();
    StiCapiSaved* made = nullptr;
    std::string said = SAID(Capi().document_save(document, &made, e));
    if (!said.empty()) return said;
    Saved saved(made);
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    uint32_t count = 0;
    said = SAID(Capi().saved_file(saved.get(), &data, &size, e));
    if (said.empty()) said = SAID(Capi().saved_warning_count(saved.get(), &count, e));
    if (said.empty()) view->file = Block(data, size);
    for (uint32_t i = 0; i < count && said.empty(); ++i) {
        const char* text = nullptr;
        said = SAID(Capi().saved_warning(saved.get(), i, &text, e));
        if (said.empty()) view->warnings.push_back(text);
    }
    return said;
}

}  // namespace capi_test

#endif
