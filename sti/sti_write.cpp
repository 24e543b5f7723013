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
    const bool pageMissing = in->pageStream == nullptr ? in->indices == nullptr : false;
    if (in->palette == nullptr || pageMissing || (in->appData == nullptr && in->appDataSize != 0) ||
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

// Every sub-image in table order: the page at `pagePosition` (or 0 when
// that is past the last index), the kept ones in the other entries in
// array order. A page to be encoded has no stream yet (length 0).
struct TableStreams {
    StiKeptSubImage* entries;
    uint32_t count;
    uint32_t page;
};

int gather_entries(const StiWriteInput* in, TableStreams* table, char* error, size_t capacity) {
    table->count = in->keptCount + 1;
    table->page = in->pagePosition <= in->keptCount ? in->pagePosition : 0;
    table->entries =
        (StiKeptSubImage*)sti_alloc((uint64_t)sizeof(StiKeptSubImage) * table->count, error, capacity);
    if (table->entries == nullptr) return 0;
    uint32_t next = 0;
    for (uint32_t e = 0; e < table->count; ++e) {
        if (e != table->page) {
            table->entries[e] = in->kept[next++];
            continue;
        }
        const bool given = in->pageStream != nullptr;
        table->entries[e] = StiKeptSubImage{in->pagePreserved1, in->pagePreserved2, in->height,      in->width,
                                            given ? in->pageStream : nullptr, given ? in->pageStreamLength : 0};
    }
    return 1;
}

// Where a stream lands in the pixel section once the encoded page (`pageLength`
// bytes at its own place) is in: streams first placed after it move by its
// length.
uint64_t final_offset(const TableStreams& table, const StiStreamPlace& place, uint64_t pageLength) {
    return place.offset + (place.firstUser > table.page ? pageLength : 0);
}

// Lays out the file: header, palette, table, every distinct stream once in
// table order (the page's where its entry is), application data. S is the
// bytes the placed streams take; an encoded page adds its own.
int assemble(const StiWriteInput* input, const TableStreams& table, const StiStreamPlace* places, uint64_t placedSum,
             uint8_t** out, uint64_t* outSize, char* error, size_t errorCapacity) {
    // T + A + S: at most about 2^20 + 2^32 + 2^48, no wrap in 64 bits.
    const uint64_t tableEnd = STI_TABLE_OFFSET + (uint64_t)STI_SUBIMAGE_ENTRY_SIZE * table.count;
    const uint64_t fixedSize = tableEnd + input->appDataSize + placedSum;
    if (fixedSize > STI_MAX_FILE_SIZE) {
        seterr(error, errorCapacity, STI_MSG_TOO_LARGE);
        return 0;
    }
    const bool encode = input->pageStream == nullptr;
    // Below 2^33 + 2^32 once fixedSize is bounded; may still exceed a 32-bit
    // size_t, and then the block cannot be had at all.
    const uint64_t bound = encode ? sti_etrle_bound(input->width, input->height) : 0;
    uint8_t* file = sti_alloc(bound + fixedSize, error, errorCapacity);
    if (file == nullptr) return 0;

    memset(file, 0, (size_t)tableEnd);
    uint8_t* const pixels = file + tableEnd;
    const uint64_t pagePlace = places[table.page].offset;
    const uint64_t pageLength =
        encode ? sti_encode_etrle(input->indices, input->width, input->height, pixels + pagePlace) : 0;
    // The page alone may push the file past 32 bits.
    const uint64_t fileSize = fixedSize + pageLength;
    if (fileSize > STI_MAX_FILE_SIZE) {
        free(file);
        seterr(error, errorCapacity, STI_MSG_TOO_LARGE);
        return 0;
    }
    // Offsets are below the pixel section's size, bounded by 2^32 - 1 above.
    for (uint32_t e = 0; e < table.count; ++e) {
        const StiKeptSubImage& s = table.entries[e];
        const uint64_t offset = final_offset(table, places[e], pageLength);
        const bool encodedPage = encode && e == table.page;
        if (!encodedPage && places[e].firstUser == e && s.length != 0) memcpy(pixels + offset, s.data, s.length);
        sti_put_entry(file + STI_TABLE_OFFSET + (size_t)STI_SUBIMAGE_ENTRY_SIZE * e,
                      encodedPage ? (uint32_t)pagePlace : (uint32_t)offset,
                      encodedPage ? (uint32_t)pageLength : s.length, s.preserved1, s.preserved2, s.height, s.width);
    }
    const uint64_t pixelDataSize = placedSum + pageLength;
    write_header(file, input, (uint32_t)pixelDataSize);
    memcpy(file + STI_HEADER_SIZE, input->palette, STI_PALETTE_SIZE);
    if (input->appDataSize != 0) memcpy(pixels + pixelDataSize, input->appData, input->appDataSize);

    *out = file;
    *outSize = fileSize;
    return 1;
}

}  // namespace

int sti_write(const StiWriteInput* input, uint8_t** out, uint64_t* outSize, char* error, size_t errorCapacity) {
    *out = nullptr;
    *outSize = 0;
    if (!check_input(input, error, errorCapacity)) return 0;
    TableStreams table;
    if (!gather_entries(input, &table, error, errorCapacity)) return 0;
    StiStreamPlace* places = nullptr;
    uint64_t placedSum = 0;
    int ok = sti_place_streams(table.entries, table.count, &places, &placedSum, error, errorCapacity) &&
             assemble(input, table, places, placedSum, out, outSize, error, errorCapacity);
    free(places);
    free(table.entries);
    return ok;
}
