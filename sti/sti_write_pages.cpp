// Assembling a file of several ready sub-images: the import side of the
// converter, where every page is new.
#include <stdlib.h>
#include <string.h>

#include "sti.h"
#include "sti_internal.h"
#include "sti_layout.h"

namespace {

// Validates the input and stores S, the sum of the streams' lengths.
int check_pages(const StiPagesInput* in, uint64_t* streamSum, char* error, size_t capacity) {
    if (in == nullptr) {
        seterr(error, capacity, STI_MSG_MISSING);
        return 0;
    }
    if (in->headerWidth == 0 || in->headerHeight == 0) {
        seterr(error, capacity, STI_MSG_ZERO_SIZE);
        return 0;
    }
    if (in->palette == nullptr || in->pages == nullptr || (in->appData == nullptr && in->appDataSize != 0)) {
        seterr(error, capacity, STI_MSG_MISSING);
        return 0;
    }
    if (in->pageCount == 0) {
        seterr(error, capacity, "An STI needs at least one sub-image.");
        return 0;
    }
    if (in->pageCount > STI_MAX_SUBIMAGES) {
        seterr(error, capacity, STI_MSG_TOO_MANY);
        return 0;
    }
    if (!sti_sum_streams(in->pages, in->pageCount, streamSum)) {
        seterr(error, capacity, STI_MSG_MISSING);
        return 0;
    }
    return 1;
}

// Streams lie back to back in table order; every offset stays within S,
// which the caller has bounded by 2^32 - 1.
void write_table(uint8_t* table, const StiPagesInput* in) {
    uint32_t offset = 0;
    for (uint32_t i = 0; i < in->pageCount; ++i) {
        const StiKeptSubImage* s = &in->pages[i];
        sti_put_entry(table + (size_t)STI_SUBIMAGE_ENTRY_SIZE * i, offset, s->length, s->preserved1, s->preserved2,
                      s->height, s->width);
        offset += s->length;
    }
}

}  // namespace

int sti_write_pages(const StiPagesInput* input, uint8_t** out, uint64_t* outSize, char* error, size_t errorCapacity) {
    *out = nullptr;
    *outSize = 0;

    uint64_t streamSum = 0;
    if (!check_pages(input, &streamSum, error, errorCapacity)) return 0;

    // T + A + S: at most about 2^20 + 2^32 + 2^48, no wrap in 64 bits.
    const uint64_t tableEnd = STI_TABLE_OFFSET + (uint64_t)STI_SUBIMAGE_ENTRY_SIZE * input->pageCount;
    const uint64_t fileSize = tableEnd + input->appDataSize + streamSum;
    if (fileSize > STI_MAX_FILE_SIZE) {
        seterr(error, errorCapacity, STI_MSG_TOO_LARGE);
        return 0;
    }
    uint8_t* file = sti_alloc(fileSize, error, errorCapacity);
    if (file == nullptr) return 0;

    memset(file, 0, (size_t)tableEnd);
    const StiKeptSubImage* first = &input->pages[0];
    StiHeaderFields fields;
    // Two u16 factors: below 2^32.
    fields.unpackedSize = (uint32_t)first->width * first->height;
    fields.pixelDataSize = (uint32_t)streamSum;
    fields.width = input->headerWidth;
    fields.height = input->headerHeight;
    fields.subImageCount = (uint16_t)input->pageCount;
    fields.appDataSize = input->appDataSize;
    sti_put_header(file, &fields);
    memcpy(file + STI_HEADER_SIZE, input->palette, STI_PALETTE_SIZE);
    write_table(file + STI_TABLE_OFFSET, input);
    uint8_t* end = sti_append_streams(file + tableEnd, input->pages, input->pageCount);
    if (input->appDataSize != 0) memcpy(end, input->appData, input->appDataSize);

    *out = file;
    *outSize = fileSize;
    return 1;
}
