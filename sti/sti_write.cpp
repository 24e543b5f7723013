#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "sti.h"
#include "sti_encode.h"
#include "sti_internal.h"

namespace {

// The written sub-image count, kept + 1, is a u16.
const uint32_t kMaxKept = 65534;
// pixelDataSize, the table's offsets and the file as a whole are kept within
// 32 bits, so every offset a reader forms from the file fits a u32.
const uint64_t kMaxFileSize = 0xFFFFFFFFu;
const uint32_t kTableOffset = STI_HEADER_SIZE + STI_PALETTE_SIZE;

const char kTooLarge[] = "STI pixel data is too large for the format.";
const char kOutOfMemory[] = "Out of memory.";

// Validates everything about the input that does not depend on the encoded
// page, and stores S, the sum of the kept streams' lengths.
int check_input(const StiWriteInput* in, uint64_t* keptSum, char* error, size_t capacity) {
    if (in == nullptr) {
        seterr(error, capacity, "Missing palette or pixel data.");
        return 0;
    }
    if (in->width == 0 || in->height == 0) {
        seterr(error, capacity, "Cannot write an STI with zero width or height.");
        return 0;
    }
    // A block or stream with a length but no bytes would be read through a
    // null pointer; refuse it like a missing page.
    if (in->palette == nullptr || in->indices == nullptr || (in->appData == nullptr && in->appDataSize != 0) ||
        (in->kept == nullptr && in->keptCount != 0)) {
        seterr(error, capacity, "Missing palette or pixel data.");
        return 0;
    }
    if (in->keptCount > kMaxKept) {
        seterr(error, capacity, "Too many sub-images for the STI format.");
        return 0;
    }
    // At most 65534 lengths below 2^32: the sum stays below 2^48.
    uint64_t sum = 0;
    for (uint32_t i = 0; i < in->keptCount; ++i) {
        if (in->kept[i].data == nullptr && in->kept[i].length != 0) {
            seterr(error, capacity, "Missing palette or pixel data.");
            return 0;
        }
        sum += in->kept[i].length;
    }
    *keptSum = sum;
    return 1;
}

void write_header(uint8_t* file, const StiWriteInput* in, uint32_t pixelDataSize) {
    memcpy(file, "STCI", 4);
    // At most 65535 x 65535, below 2^32.
    sti_write_u32(file + 4, (uint32_t)in->width * in->height);
    sti_write_u32(file + 8, pixelDataSize);
    sti_write_u32(file + 16, in->appDataSize != 0 ? 0x29u : 0x28u);
    sti_write_u16(file + 20, in->headerHeight != 0 ? in->headerHeight : in->height);
    sti_write_u16(file + 22, in->headerWidth != 0 ? in->headerWidth : in->width);
    sti_write_u32(file + 24, 256);
    sti_write_u16(file + 28, (uint16_t)(in->keptCount + 1));
    file[30] = 8;
    file[31] = 8;
    file[32] = 8;
    file[44] = 8;
    sti_write_u32(file + 48, in->appDataSize);
}

void write_entry(uint8_t* entry, uint32_t offset, uint32_t length, uint16_t preserved1, uint16_t preserved2,
                 uint16_t height, uint16_t width) {
    sti_write_u32(entry, offset);
    sti_write_u32(entry + 4, length);
    sti_write_u16(entry + 8, preserved1);
    sti_write_u16(entry + 10, preserved2);
    sti_write_u16(entry + 12, height);
    sti_write_u16(entry + 14, width);
}

// The page takes table index `pagePosition` (or 0 when that is past the
// last index); the kept sub-images fill the other entries in array order.
// Their streams follow the page's in the pixel section, so offsets start at
// P. Offsets stay within P + S, which the caller has bounded by 2^32 - 1.
void write_table(uint8_t* table, const StiWriteInput* in, uint32_t pageLength) {
    const uint32_t k = in->keptCount;
    const uint32_t pagePos = in->pagePosition <= k ? in->pagePosition : 0;
    uint32_t offset = pageLength;
    uint32_t next = 0;
    for (uint32_t e = 0; e <= k; ++e) {
        uint8_t* entry = table + (size_t)STI_SUBIMAGE_ENTRY_SIZE * e;
        if (e == pagePos) {
            write_entry(entry, 0, pageLength, 0, 0, in->height, in->width);
            continue;
        }
        const StiKeptSubImage* s = &in->kept[next++];
        write_entry(entry, offset, s->length, s->preserved1, s->preserved2, s->height, s->width);
        offset += s->length;
    }
}

uint8_t* append_kept(uint8_t* o, const StiWriteInput* in) {
    for (uint32_t i = 0; i < in->keptCount; ++i) {
        if (in->kept[i].length == 0) continue;
        memcpy(o, in->kept[i].data, in->kept[i].length);
        o += in->kept[i].length;
    }
    return o;
}

}  // namespace

int sti_write(const StiWriteInput* input, uint8_t** out, uint64_t* outSize, char* error, size_t errorCapacity) {
    *out = nullptr;
    *outSize = 0;

    uint64_t keptSum = 0;
    if (!check_input(input, &keptSum, error, errorCapacity)) return 0;

    // T + A + S: at most about 2^20 + 2^32 + 2^48, no wrap in 64 bits.
    const uint64_t tableEnd = kTableOffset + (uint64_t)STI_SUBIMAGE_ENTRY_SIZE * (input->keptCount + 1);
    const uint64_t fixedSize = tableEnd + input->appDataSize + keptSum;
    if (fixedSize > kMaxFileSize) {
        seterr(error, errorCapacity, kTooLarge);
        return 0;
    }
    // Below 2^33 + 2^32 once fixedSize is bounded; may still exceed a 32-bit
    // size_t, and then the block cannot be had at all.
    const uint64_t capacity = sti_etrle_bound(input->width, input->height) + fixedSize;
    if (capacity > (uint64_t)SIZE_MAX) {
        seterr(error, errorCapacity, kOutOfMemory);
        return 0;
    }
    uint8_t* file = (uint8_t*)malloc((size_t)capacity);
    if (file == nullptr) {
        seterr(error, errorCapacity, kOutOfMemory);
        return 0;
    }

    memset(file, 0, (size_t)tableEnd);
    const size_t pageLength = sti_encode_etrle(input->indices, input->width, input->height, file + tableEnd);
    // P is known only now; the page alone may push the file past 32 bits.
    const uint64_t fileSize = fixedSize + pageLength;
    if (fileSize > kMaxFileSize) {
        free(file);
        seterr(error, errorCapacity, kTooLarge);
        return 0;
    }

    uint8_t* end = append_kept(file + tableEnd + pageLength, input);
    write_header(file, input, (uint32_t)(pageLength + keptSum));
    memcpy(file + STI_HEADER_SIZE, input->palette, STI_PALETTE_SIZE);
    write_table(file + kTableOffset, input, (uint32_t)pageLength);
    if (input->appDataSize != 0) memcpy(end, input->appData, input->appDataSize);

    *out = file;
    *outSize = fileSize;
    return 1;
}
