// Laying out a written file: the header, table entries and the streams
// behind them. Shared by sti_write and sti_write_pages; not part of the
// codec's interface.
#ifndef STI_STI_LAYOUT_H
#define STI_STI_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

#include "sti.h"

// pixelDataSize, the table's offsets and the file as a whole are kept within
// 32 bits, so every offset a reader forms from the file fits a u32.
constexpr uint64_t STI_MAX_FILE_SIZE = 0xFFFFFFFFu;
constexpr uint32_t STI_TABLE_OFFSET = STI_HEADER_SIZE + STI_PALETTE_SIZE;
// subImageCount is a u16.
constexpr uint32_t STI_MAX_SUBIMAGES = 65535;

constexpr char STI_MSG_TOO_LARGE[] = "STI pixel data is too large for the format.";
constexpr char STI_MSG_OUT_OF_MEMORY[] = "Out of memory.";
constexpr char STI_MSG_MISSING[] = "Missing palette or pixel data.";
constexpr char STI_MSG_ZERO_SIZE[] = "Cannot write an STI with zero width or height.";
constexpr char STI_MSG_TOO_MANY[] = "Too many sub-images for the STI format.";

// The header fields that vary between written files; every other header
// byte is fixed (flags follow appDataSize).
struct StiHeaderFields {
    uint32_t unpackedSize;
    uint32_t pixelDataSize;
    uint16_t width;
    uint16_t height;
    uint16_t subImageCount;
    uint32_t appDataSize;
};

// Fills the 64 header bytes at `file`, which the caller has zeroed.
void sti_put_header(uint8_t* file, const StiHeaderFields* fields);

// Fills one 16-byte table entry.
void sti_put_entry(uint8_t* entry, uint32_t offset, uint32_t length, uint16_t preserved1, uint16_t preserved2,
                   uint16_t height, uint16_t width);

// A block of `size` bytes from malloc, the size formed in 64 bits; null,
// with "Out of memory." in the error buffer, when it does not fit size_t
// or malloc fails. `size` must not be 0.
uint8_t* sti_alloc(uint64_t size, char* error, size_t capacity);

// Copies the streams back to back to `o`; returns the end.
uint8_t* sti_append_streams(uint8_t* o, const StiKeptSubImage* streams, uint32_t count);

#endif
