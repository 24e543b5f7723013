// What the document entries share: indices checked against what a
// document holds, counts for the info records, and the layer or image a
// fact call names.
#ifndef CAPI_DOCUMENT_ACCESS_H
#define CAPI_DOCUMENT_ACCESS_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "capi/answer.h"
#include "capi/handles.h"

namespace capi {

// The most layers a document takes: fact calls name a layer by an int32_t.
const size_t kMaxLayers = INT32_MAX;

// A count for an info record; every list a document holds stays below
// 2^32 entries (kMaxLayers, 2^32 guides, colour maps of 3 x 2^32 bytes
// are far past any editor's), so the cut never happens in practice.
inline uint32_t CountOf(size_t count) { return count < UINT32_MAX ? (uint32_t)count : UINT32_MAX; }

// "Layer 5 does not exist: the document has 3 layers." when index is
// past count, else empty.
Outcome NeedIndex(uint64_t index, size_t count, const char* what, const char* plural);

// The facts of layer `layer`, or of the image for STI_CAPI_IMAGE; null,
// with *why set, for any other index.
std::vector<sti_sprite::SpriteFact>* FactsOf(StiCapiDocument* document, int32_t layer, Outcome* why);
const std::vector<sti_sprite::SpriteFact>* FactsOf(const StiCapiDocument* document, int32_t layer, Outcome* why);

}  // namespace capi

#endif
