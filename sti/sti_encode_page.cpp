// One page of indices to a stream of its own, for files of several new pages.
#include <stdlib.h>

#include "sti.h"
#include "sti_encode.h"
#include "sti_internal.h"
#include "sti_layout.h"

int sti_encode_page(const uint8_t* indices, uint16_t width, uint16_t height, uint8_t** out, uint32_t* outLength,
                    char* error, size_t errorCapacity) {
    *out = nullptr;
    *outLength = 0;
    if (indices == nullptr && width != 0 && height != 0) {
        seterr(error, errorCapacity, STI_MSG_MISSING);
        return 0;
    }
    // Below 2^33; a 32-bit size_t may not reach it. One byte more keeps the
    // block non-empty, so a null from malloc always means failure.
    uint8_t* stream = sti_alloc(sti_etrle_bound(width, height) + 1, error, errorCapacity);
    if (stream == nullptr) return 0;
    // With width 0 the encoder reads no index, only writes end-of-row bytes.
    const size_t length = sti_encode_etrle(indices, width, height, stream);
    if ((uint64_t)length > STI_MAX_FILE_SIZE) {
        free(stream);
        seterr(error, errorCapacity, STI_MSG_TOO_LARGE);
        return 0;
    }
    // The bound is about twice a typical stream; give the rest back. A
    // failed shrink leaves the larger block, which is as good.
    uint8_t* shrunk = (uint8_t*)realloc(stream, length + 1);
    *out = shrunk != nullptr ? shrunk : stream;
    *outLength = (uint32_t)length;
    return 1;
}
