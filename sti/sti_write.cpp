#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "sti.h"
#include "sti_encode.h"
#include "sti_internal.h"
#include "sti_layout.h"
#include "sti_shared_streams.h"

namespace {

// The written sub-image count, kept + 1, is a u16.
const uint32_t kMaxKept = STI_MAX_SUBIMAGES - 1;

// Validates everything about the input that does not depend on the encoded
// page, but for the kept streams' bytes, which are checked where they are
// placed.
int check_input(const StiWriteInput* in, char* error, size_t capacity) {
    if (in == nullptr) {
        seterr(error, capacity, STI_MSG_MISSING);
        return 0;
    }
    if (in->width == 0 || in->height == 0) {
        seterr(error, capacity, STI_MSG_ZERO_SIZE);
        return 0;
    }
    // A block or stream with a length but no bytes would be read through a
    // null pointer; refuse it like a missing page.
    if (in->palette == nullptr || in->indices == nullptr || (in->appData == nullptr && in->appDataSize != 0) ||
        (in->kept == nullptr && in->keptCount != 0)) {
        seterr(error, capacity, STI_MSG_MISSING);
        return 0;
    }
    if (in->keptCount > kMaxKept) {
        seterr(error, capacity, STI_MSG_TOO_MANY);
        return 0;
    }
    return 1;
}

void write_header(uint8_t* file, const StiWriteInput* in, uint32_t pixelDataSize) {
    StiHeaderFields fields;
    // At most 65535 x 65535, below 2^32.
    fields.unpackedSize = (uint32_t)in->width * in->height;
    fields.pixelDataSize = pixelDataSize;
    fields.width = in->headerWidth != 0 ? in->headerWidth : in->width;
    fields.height = in->headerHeight != 0 ? in->headerHeight : in->height;
    fields.subImageCount = (uint16_t)(in->keptCount + 1);
    fields.appDataSize = in->appDataSize;
    sti_put_header(file, &fields);
}

// The page takes table index `pagePosition` (or 0 when that is past the
// last index); the kept sub-images fill the other entries in array order.
// Their streams follow the page's in the pixel section, at P + their
// places, which the caller has bounded by 2^32 - 1.
void write_table(uint8_t* table, const StiWriteInput* in, uint32_t pageLength, const uint64_t* places) {
    const uint32_t k = in->keptCount;
    const uint32_t pagePos = in->pagePosition <= k ? in->pagePosition : 0;
    uint32_t next = 0;
    for (uint32_t e = 0; e <= k; ++e) {
        uint8_t* entry = table + (size_t)STI_SUBIMAGE_ENTRY_SIZE * e;
        if (e == pagePos) {
            sti_put_entry(entry, 0, pageLength, in->pagePreserved1, in->pagePreserved2, in->height, in->width);
            continue;
        }
        const StiKeptSubImage* s = &in->kept[next];
        uint32_t offset = pageLength + (uint32_t)places[next++];
        sti_put_entry(entry, offset, s->length, s->preserved1, s->preserved2, s->height, s->width);
    }
}

// Encodes the page behind the fixed parts and lays out the whole file; S is
// the bytes the kept streams take at their places.
int assemble(const StiWriteInput* input, const uint64_t* places, uint64_t keptSum, uint8_t** out, uint64_t* outSize,
             char* error, size_t errorCapacity) {
    // T + A + S: at most about 2^20 + 2^32 + 2^48, no wrap in 64 bits.
    const uint64_t tableEnd = STI_TABLE_OFFSET + (uint64_t)STI_SUBIMAGE_ENTRY_SIZE * (input->keptCount + 1);
    const uint64_t fixedSize = tableEnd + input->appDataSize + keptSum;
    if (fixedSize > STI_MAX_FILE_SIZE) {
        seterr(error, errorCapacity, STI_MSG_TOO_LARGE);
        return 0;
    }
    // Below 2^33 + 2^32 once fixedSize is bounded; may still exceed a 32-bit
    // size_t, and then the block cannot be had at all.
    uint8_t* file = sti_alloc(sti_etrle_bound(input->width, input->height) + fixedSize, error, errorCapacity);
    if (file == nullptr) return 0;

    memset(file, 0, (size_t)tableEnd);
    const size_t pageLength = sti_encode_etrle(input->indices, input->width, input->height, file + tableEnd);
    // P is known only now; the page alone may push the file past 32 bits.
    const uint64_t fileSize = fixedSize + pageLength;
    if (fileSize > STI_MAX_FILE_SIZE) {
        free(file);
        seterr(error, errorCapacity, STI_MSG_TOO_LARGE);
        return 0;
    }

    uint8_t* end = sti_append_placed(file + tableEnd + pageLength, input->kept, input->keptCount, places);
    write_header(file, input, (uint32_t)(pageLength + keptSum));
    memcpy(file + STI_HEADER_SIZE, input->palette, STI_PALETTE_SIZE);
    write_table(file + STI_TABLE_OFFSET, input, (uint32_t)pageLength, places);
    if (input->appDataSize != 0) memcpy(end, input->appData, input->appDataSize);

    *out = file;
    *outSize = fileSize;
    return 1;
}

}  // namespace

int sti_write(const StiWriteInput* input, uint8_t** out, uint64_t* outSize, char* error, size_t errorCapacity) {
    *out = nullptr;
    *outSize = 0;
    if (!check_input(input, error, errorCapacity)) return 0;
    uint64_t* places = nullptr;
    uint64_t keptSum = 0;
    if (!sti_place_streams(input->kept, input->keptCount, &places, &keptSum, error, errorCapacity)) return 0;
    int ok = assemble(input, places, keptSum, out, outSize, error, errorCapacity);
    free(places);
    return ok;
}
