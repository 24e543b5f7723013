// Byte blocks the library hands out, and their release.
#include <stdlib.h>

#include "capi/answer.h"
#include "capi/handles.h"

namespace capi {

const uint8_t kNoBytes[1] = {0};

StiCapiBytes* WrapBytes(uint8_t* data, uint64_t size) {
    // A block of size 0 still points at a byte, so that callers never see
    // null for a block that exists.
    if (data == nullptr) data = (uint8_t*)malloc(1);
    StiCapiBytes* bytes = (StiCapiBytes*)malloc(sizeof(StiCapiBytes));
    if (bytes == nullptr || data == nullptr) {
        free(bytes);
        free(data);
        return nullptr;
    }
    bytes->data = data;
    bytes->size = size;
    return bytes;
}

}  // namespace capi

extern "C" {

STI_CAPI_API const uint8_t* sti_capi_bytes_data(const StiCapiBytes* bytes) {
    return bytes != nullptr ? bytes->data : nullptr;
}

STI_CAPI_API uint64_t sti_capi_bytes_size(const StiCapiBytes* bytes) { return bytes != nullptr ? bytes->size : 0; }

STI_CAPI_API void sti_capi_bytes_free(StiCapiBytes* bytes) {
    if (bytes == nullptr) return;
    free(bytes->data);
    free(bytes);
}

}
