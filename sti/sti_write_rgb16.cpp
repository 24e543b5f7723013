// Writing the 16-bit RGB form: the header, the 5-6-5 pixels and the
// application data block.
#include <stdlib.h>
#include <string.h>

#include "sti.h"
#include "sti_internal.h"
#include "sti_layout.h"

namespace {

// The colour masks and depths every real 16-bit file carries in its
// otherwise uninterpreted bytes 24-43.
const uint32_t kMasks[4] = {0xF800, 0x07E0, 0x001F, 0};
// Each depth is the number of set bits in the mask at the same index: 0xF800 has 5, 0x07E0 has 6.
const uint8_t kDepths[4] = {5, 6, 5, 0};

// A null kept is accepted and means the default header bytes stand. A kept header of another form
// is refused here, before memory is allocated.
int check_input(const StiRgb16Input* in, char* error, size_t capacity) {
    if (in == nullptr) {
        seterr(error, capacity, STI_MSG_MISSING);
        return 0;
    }
    if (in->width == 0 || in->height == 0) {
        seterr(error, capacity, STI_MSG_ZERO_SIZE);
        return 0;
    }
    if (in->red == nullptr || in->green == nullptr || in->blue == nullptr ||
        (in->appData == nullptr && in->appDataSize != 0)) {
        seterr(error, capacity, STI_MSG_MISSING);
        return 0;
    }
    if (in->kept != nullptr && in->kept->form != STI_FORM_RGB16) {
        seterr(error, capacity, "The kept header bytes are not those of a 16-bit RGB STI.");
        return 0;
    }
    return 1;
}

// Clears the header first, so bytes not set below are 0. The pixels are stored unpacked, which is
// why the same byte count goes to offsets 4 and 8. Height comes before width.
void write_header(uint8_t* file, const StiRgb16Input* in, uint32_t pixelBytes) {
    memset(file, 0, STI_HEADER_SIZE);
    memcpy(file, "STCI", 4);
    sti_write_u32(file + 4, pixelBytes);
    sti_write_u32(file + 8, pixelBytes);
    sti_write_u32(file + 16, STI_RGB | (in->appDataSize != 0 ? 0x01u : 0u));
    sti_write_u16(file + 20, in->height);
    sti_write_u16(file + 22, in->width);
    // The four masks fill bytes 24-39 and the depths bytes 40-43.
    for (int i = 0; i < 4; ++i) {
        sti_write_u32(file + 24 + 4 * i, kMasks[i]);
        file[40 + i] = kDepths[i];
    }
    file[44] = 16;
    sti_write_u32(file + 48, in->appDataSize);
}

// pixelStep is the distance between samples of one channel: 1 reads three separate planes, 3 reads
// interleaved pixels when the channel pointers start one byte apart.
void write_pixels(uint8_t* o, const StiRgb16Input* in) {
    // The cast widens before multiplying, since two u16 sides can overflow an int.
    const size_t count = (size_t)in->width * in->height;
    const size_t step = in->pixelStep;
    for (size_t i = 0; i < count; ++i) {
        uint16_t v = sti_pack_rgb565(in->red[i * step], in->green[i * step], in->blue[i * step]);
        // Low byte first whatever the host's byte order: 0xF800 is stored as 00 F8.
        o[2 * i] = (uint8_t)v;
        o[2 * i + 1] = (uint8_t)(v >> 8);
    }
}

}  // namespace

// Adding 127 before dividing by 255 rounds to the nearest level. Red 128 gives (3968 + 127) / 255
// = 16, where plain truncation would give 15; 255 gives 31. Grey 128 packs as 16, 32, 16, which is
// 0x8410.
uint16_t sti_pack_rgb565(uint8_t red, uint8_t green, uint8_t blue) {
    uint32_t r = ((uint32_t)red * 31 + 127) / 255;
    uint32_t g = ((uint32_t)green * 63 + 127) / 255;
    uint32_t b = ((uint32_t)blue * 31 + 127) / 255;
    return (uint16_t)(r << 11 | g << 5 | b);
}

int sti_write_rgb16(const StiRgb16Input* input, uint8_t** out, uint64_t* outSize, char* error,
                    size_t errorCapacity) {
    *out = nullptr;
    *outSize = 0;
    if (!check_input(input, error, errorCapacity)) return 0;
    // Two u16 sides: 2 x width x height < 2^33, and the sum cannot wrap.
    const uint64_t pixelBytes = 2 * (uint64_t)input->width * input->height;
    const uint64_t fileSize = STI_HEADER_SIZE + pixelBytes + input->appDataSize;
    // Passing this bound is also what lets pixelBytes be narrowed to 32 bits for the header.
    if (fileSize > STI_MAX_FILE_SIZE) {
        seterr(error, errorCapacity, STI_MSG_TOO_LARGE);
        return 0;
    }
    uint8_t* file = sti_alloc(fileSize, error, errorCapacity);
    if (file == nullptr) return 0;
    write_header(file, input, (uint32_t)pixelBytes);
    // Must follow write_header, whose signature and flags this call checks, and it overwrites the
    // default masks and depths. On failure the block is still owned here and is freed; *out stays
    // null.
    if (input->kept != nullptr && !sti_apply_preserved_header(input->kept, file, fileSize, error, errorCapacity)) {
        free(file);
        return 0;
    }
    write_pixels(file + STI_HEADER_SIZE, input);
    // appData may be null when its size is 0, so the copy is skipped then.
    if (input->appDataSize != 0) memcpy(file + STI_HEADER_SIZE + pixelBytes, input->appData, input->appDataSize);
    *out = file;
    *outSize = fileSize;
    return 1;
}
