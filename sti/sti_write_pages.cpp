// Assembling a file of several ready sub-images: the import side of the
// converter, where every page is new. The whole file comes from
// sti_write_pages; a writer that streams the pages into its output takes
// the part before the streams from sti_write_pages_head and checks its
// running total with sti_pages_fit, so both give the same bytes.
#include <stdlib.h>
#include <string.h>

#include "sti.h"
#include "sti_internal.h"
#include "sti_layout.h"

namespace {

// Whether streams of `pages` without bytes are refused: sti_write_pages
// copies them, sti_write_pages_head reads only their lengths.
enum class StreamBytes { kNeeded, kNotRead };

// Validates the input and stores S, the sum of the streams' lengths; at
// most 65535 lengths below 2^32 keep it below 2^48.
int check_pages(const StiPagesInput* in, StreamBytes bytes, uint64_t* streamSum, char* error, size_t capacity) {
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
    uint64_t sum = 0;
    for (uint32_t i = 0; i < in->pageCount; ++i) {
        const StiKeptSubImage& s = in->pages[i];
        // A stream with a length but no bytes would be read through a null
        // pointer.
        if (bytes == StreamBytes::kNeeded && s.data == nullptr && s.length != 0) {
            seterr(error, capacity, STI_MSG_MISSING);
            return 0;
        }
        sum += s.length;
    }
    *streamSum = sum;
    return 1;
}

// The bytes before the streams: T = 832 + 16 x pageCount.
uint64_t head_size(uint32_t pageCount) {
    return STI_TABLE_OFFSET + (uint64_t)STI_SUBIMAGE_ENTRY_SIZE * pageCount;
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

// Fills the head at `file` (T bytes) for streams of S bytes in all.
void write_head(uint8_t* file, const StiPagesInput* input, uint64_t streamSum) {
    memset(file, 0, (size_t)head_size(input->pageCount));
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
}

}  // namespace

int sti_pages_fit(uint32_t pageCount, uint64_t streamBytes, uint32_t appDataSize, char* error, size_t errorCapacity) {
    // Each part checked alone first: T below 2^37 and A below 2^32, so the
    // sum of the three, each then at most 2^37, cannot wrap.
    const bool fits = streamBytes <= STI_MAX_FILE_SIZE &&
                      head_size(pageCount) + appDataSize + streamBytes <= STI_MAX_FILE_SIZE;
    if (!fits) seterr(error, errorCapacity, STI_MSG_TOO_LARGE);
    return fits ? 1 : 0;
}

int sti_write_pages(const StiPagesInput* input, uint8_t** out, uint64_t* outSize, char* error, size_t errorCapacity) {
    *out = nullptr;
    *outSize = 0;

    uint64_t streamSum = 0;
    if (!check_pages(input, StreamBytes::kNeeded, &streamSum, error, errorCapacity)) return 0;
    if (!sti_pages_fit(input->pageCount, streamSum, input->appDataSize, error, errorCapacity)) return 0;
    // Below 2^32 once it fits.
    const uint64_t tableEnd = head_size(input->pageCount);
    const uint64_t fileSize = tableEnd + input->appDataSize + streamSum;
    uint8_t* file = sti_alloc(fileSize, error, errorCapacity);
    if (file == nullptr) return 0;

    write_head(file, input, streamSum);
    uint8_t* end = sti_append_streams(file + tableEnd, input->pages, input->pageCount);
    if (input->appDataSize != 0) memcpy(end, input->appData, input->appDataSize);

    *out = file;
    *outSize = fileSize;
    return 1;
}

int sti_write_pages_head(const StiPagesInput* input, uint8_t** out, uint64_t* outSize, uint64_t* fileSize,
                         char* error, size_t errorCapacity) {
    *out = nullptr;
    *outSize = 0;
    *fileSize = 0;

    uint64_t streamSum = 0;
    if (!check_pages(input, StreamBytes::kNotRead, &streamSum, error, errorCapacity)) return 0;
    if (!sti_pages_fit(input->pageCount, streamSum, input->appDataSize, error, errorCapacity)) return 0;
    const uint64_t tableEnd = head_size(input->pageCount);
    uint8_t* head = sti_alloc(tableEnd, error, errorCapacity);
    if (head == nullptr) return 0;

    write_head(head, input, streamSum);
    *out = head;
    *outSize = tableEnd;
    *fileSize = tableEnd + input->appDataSize + streamSum;
    return 1;
}
