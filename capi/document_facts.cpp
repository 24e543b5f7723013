// The facts of a document's image and layers: named byte blocks, read,
// found by name, set and removed. Their meaning is the sprite layer's.
#include <inttypes.h>
#include <string.h>

#include "capi/document_access.h"

namespace {

using capi::Format;
using capi::NeedArgument;
using capi::NeedArguments;
using capi::Outcome;
using namespace sti_sprite;

template <class Document, class Facts>
Facts* FactsIn(Document* document, int32_t layer, Outcome* why) {
    if (layer == STI_CAPI_IMAGE) return &document->document.facts;
    if (layer >= 0 && (size_t)layer < document->document.layers.size()) return &document->document.layers[layer].facts;
    *why = Format("Layer %" PRId32 " does not exist: the document has %" PRIu64
                  " layers (the image's own facts are layer -1).",
                  layer, (uint64_t)document->document.layers.size());
    return nullptr;
}

}  // namespace

namespace capi {

std::vector<SpriteFact>* FactsOf(StiCapiDocument* document, int32_t layer, Outcome* why) {
    return FactsIn<StiCapiDocument, std::vector<SpriteFact>>(document, layer, why);
}

const std::vector<SpriteFact>* FactsOf(const StiCapiDocument* document, int32_t layer, Outcome* why) {
    return FactsIn<const StiCapiDocument, const std::vector<SpriteFact>>(document, layer, why);
}

}  // namespace capi

extern "C" {

STI_CAPI_API int32_t sti_capi_document_fact(const StiCapiDocument* document, int32_t layer, uint32_t index,
                                            const char** name, const uint8_t** bytes, uint64_t* size,
                                            StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{document, "document"}, {name, "name"}, {bytes, "bytes"}, {size, "size"}});
        if (!missing.empty()) return missing;
        const std::vector<SpriteFact>* facts = capi::FactsOf(document, layer, &missing);
        if (facts == nullptr) return missing;
        if (index >= facts->size()) {
            return Format("Fact %" PRIu32 " does not exist: there are %" PRIu64 " facts.", index,
                          (uint64_t)facts->size());
        }
        const SpriteFact& fact = (*facts)[index];
        *name = fact.name.c_str();
        *bytes = capi::BytesOf(fact.bytes);
        *size = fact.bytes.size();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_document_find_fact(const StiCapiDocument* document, int32_t layer, const char* name,
                                                 const uint8_t** bytes, uint64_t* size, int32_t* found,
                                                 StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{document, "document"}, {name, "name"}, {bytes, "bytes"},
                                         {size, "size"}, {found, "found"}});
        if (!missing.empty()) return missing;
        const std::vector<SpriteFact>* facts = capi::FactsOf(document, layer, &missing);
        if (facts == nullptr) return missing;
        const SpriteFact* fact = find_fact(*facts, name);
        *found = fact != nullptr ? 1 : 0;
        *bytes = fact != nullptr ? capi::BytesOf(fact->bytes) : capi::kNoBytes;
        *size = fact != nullptr ? fact->bytes.size() : 0;
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_document_set_fact(StiCapiDocument* document, int32_t layer, const char* name,
                                                const uint8_t* bytes, uint64_t size, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{document, "document"}, {name, "name"}});
        if (missing.empty() && size != 0) missing = NeedArgument(bytes, "bytes");
        if (!missing.empty()) return missing;
        if (size > SIZE_MAX) return "The fact does not fit this process's memory.";
        std::vector<SpriteFact>* facts = capi::FactsOf(document, layer, &missing);
        if (facts == nullptr) return missing;
        std::vector<uint8_t> held(bytes, bytes + size);
        for (SpriteFact& fact : *facts) {
            if (fact.name != name) continue;
            fact.bytes = std::move(held);
            return Outcome();
        }
        facts->push_back(SpriteFact{name, std::move(held)});
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_document_remove_fact(StiCapiDocument* document, int32_t layer, const char* name,
                                                   StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{document, "document"}, {name, "name"}});
        if (!missing.empty()) return missing;
        std::vector<SpriteFact>* facts = capi::FactsOf(document, layer, &missing);
        if (facts == nullptr) return missing;
        for (size_t i = 0; i < facts->size(); ++i) {
            if ((*facts)[i].name != name) continue;
            facts->erase(facts->begin() + i);
            break;
        }
        return Outcome();
    });
}

}
