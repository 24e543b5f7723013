#include "sti_layout.h"

#include <stdlib.h>
#include <string.h>

#include "sti_internal.h"

void sti_put_header(uint8_t* file, const StiHeaderFields* fields) {
    memcpy(file, "STCI", 4);
    sti_write_u32(file + 4, fields->unpackedSize);
    sti_write_u32(file + 8, fields->pixelDataSize);
    // The two values differ only in bit 0, set when application data is present.
    sti_write_u32(file + 16, fields->appDataSize != 0 ? 0x29u : 0x28u);
    sti_write_u16(file + 20, fields->height);
    sti_write_u16(file + 22, fields->width);
    sti_write_u32(file + 24, 256);
    sti_write_u16(file + 28, fields->subImageCount);
    file[30] = 8;
    file[31] = 8;
    file[32] = 8;
    // sti_parse reads this byte as bits per pixel and refuses an indexed file unless it is 8.
    file[44] = 8;
    sti_write_u32(file + 48, fields->appDataSize);
}

void sti_put_entry(uint8_t* entry, uint32_t offset, uint32_t length, uint16_t preserved1, uint16_t preserved2,
                   uint16_t height, uint16_t width) {
    sti_write_u32(entry, offset);
    sti_write_u32(entry + 4, length);
    sti_write_u16(entry + 8, preserved1);
    sti_write_u16(entry + 10, preserved2);
    sti_write_u16(entry + 12, height);
    sti_write_u16(entry + 14, width);
}

uint8_t* sti_alloc(uint64_t size, char* error, size_t capacity) {
    // Compared before the cast: with a 32-bit size_t, 2^32 + 16 would otherwise shrink to a
    // 16-byte block.
    uint8_t* block = size <= (uint64_t)SIZE_MAX ? (uint8_t*)malloc((size_t)size) : nullptr;
    if (block == nullptr) seterr(error, capacity, STI_MSG_OUT_OF_MEMORY);
    return block;
}

uint8_t* sti_append_streams(uint8_t* o, const StiKeptSubImage* streams, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        // An empty stream may have null data, which memcpy must not receive even for zero bytes.
        if (streams[i].length == 0) continue;
        memcpy(o, streams[i].data, streams[i].length);
        o += streams[i].length;
    }
    return o;
}
