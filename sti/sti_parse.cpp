// Reading an STI file from memory into a StiImage (a whole file, or what
// one cut short holds), and releasing it.
#include "sti.h"
#include "sti_internal.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Header field offsets.
enum : uint32_t {
    OFF_PIXEL_DATA_SIZE = 8,
    OFF_FLAGS = 16,
    OFF_HEIGHT = 20,
    OFF_WIDTH = 22,
    OFF_PALETTE_COLOURS = 24,
    OFF_SUBIMAGE_COUNT = 28,
    OFF_BITS_PER_PIXEL = 44,
    OFF_APP_DATA_SIZE = 48,
};

const uint64_t PALETTE_END = STI_HEADER_SIZE + STI_PALETTE_SIZE;

// Reads the sub-image table of an INDEXED + ETRLE file into image->subImages
// and stores where the pixel section starts. Returns null on success or the
// failure's message; on "runs past" the caller releases the record.
const char* read_table(const uint8_t* data, uint64_t size, StiImage* image, uint64_t* pixelStart,
                       bool* releaseRecord) {
    uint32_t count = sti_read_u16(data + OFF_SUBIMAGE_COUNT);
    if (count == 0) return "ETRLE STI declares no sub-images.";
    // count <= 65535, so the table ends below 2^21: no wrap in 64 bits.
    uint64_t tableEnd = PALETTE_END + (uint64_t)STI_SUBIMAGE_ENTRY_SIZE * count;
    if (size < tableEnd) return "STI sub-image table is truncated.";

    StiSubImage* entries = (StiSubImage*)calloc(count, sizeof(StiSubImage));
    if (entries == nullptr) return "Out of memory.";
    image->subImages = entries;
    image->subImageCount = count;

    uint64_t pixelDataSize = sti_read_u32(data + OFF_PIXEL_DATA_SIZE);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = data + PALETTE_END + (uint64_t)STI_SUBIMAGE_ENTRY_SIZE * i;
        StiSubImage* e = &entries[i];
        e->dataOffset = sti_read_u32(p);
        e->dataLength = sti_read_u32(p + 4);
        e->preserved1 = sti_read_u16(p + 8);
        e->preserved2 = sti_read_u16(p + 10);
        e->height = sti_read_u16(p + 12);
        e->width = sti_read_u16(p + 14);
        // Two u32 values summed in 64 bits cannot wrap.
        if ((uint64_t)e->dataOffset + e->dataLength > pixelDataSize) {
            *releaseRecord = true;
            return "STI sub-image data runs past the pixel section.";
        }
    }
    *pixelStart = tableEnd;
    return nullptr;
}

// Checks the pixel form and reads the palette and table; stores where the
// pixel section starts. Returns null on success or the failure's message.
const char* read_layout(const uint8_t* data, uint64_t size, StiImage* image, uint64_t* pixelStart,
                        bool* releaseRecord) {
    if (image->flags & STI_ZLIB) return "Zlib-compressed STI is not supported by the game engine.";
    // RGB is tested first and wins over INDEXED.
    if (image->flags & STI_RGB) {
        if (image->bitsPerPixel != 16) return "Only 16-bit RGB STI is supported.";
        *pixelStart = STI_HEADER_SIZE;
        return nullptr;
    }
    if ((image->flags & STI_INDEXED) == 0) return "STI has neither the RGB nor the INDEXED flag.";

    image->paletteColours = sti_read_u32(data + OFF_PALETTE_COLOURS);
    if (image->paletteColours != 256) return "STI palette must contain exactly 256 colours.";
    if (image->bitsPerPixel != 8) return "Indexed STI must be 8 bits per pixel.";
    if (size < PALETTE_END) return "STI palette is truncated.";
    memcpy(image->palette, data + STI_HEADER_SIZE, STI_PALETTE_SIZE);

    if ((image->flags & STI_ETRLE) == 0) {
        *pixelStart = PALETTE_END;
        return nullptr;
    }
    return read_table(data, size, image, pixelStart, releaseRecord);
}

// Copies `length` bytes into a new block at *out; a zero length leaves it
// null. Returns 0 when the allocation fails.
int copy_block(const uint8_t* from, uint32_t length, uint8_t** out) {
    if (length == 0) return 1;
    *out = (uint8_t*)malloc(length);
    if (*out == nullptr) return 0;
    memcpy(*out, from, length);
    return 1;
}

// The parts after the table as the header records them, and how much of
// each the `size` bytes hold. The pixel section's start is inside the file.
void measure_parts(const uint8_t* data, uint64_t size, uint64_t pixelStart, StiCutShort* cut) {
    cut->pixelDataSize = sti_read_u32(data + OFF_PIXEL_DATA_SIZE);
    cut->appDataSize = sti_read_u32(data + OFF_APP_DATA_SIZE);
    // pixelStart < 2^21 and both sizes are u32: the sum stays below 2^34.
    cut->recordedSize = pixelStart + cut->pixelDataSize + cut->appDataSize;
    const uint64_t after = size - pixelStart;
    cut->pixelBytesHeld = after < cut->pixelDataSize ? (uint32_t)after : cut->pixelDataSize;
    const uint64_t afterPixels = after - cut->pixelBytesHeld;
    cut->appBytesHeld = afterPixels < cut->appDataSize ? (uint32_t)afterPixels : cut->appDataSize;
    cut->heldSize = pixelStart + cut->pixelBytesHeld + cut->appBytesHeld;
}

// The message for a file that lacks part of its pixel section or of its
// application data; null when it holds both whole.
const char* cut_message(const StiCutShort* cut) {
    if (cut->pixelBytesHeld < cut->pixelDataSize) return "STI pixel data is truncated.";
    if (cut->appBytesHeld < cut->appDataSize) return "STI application data is truncated.";
    return nullptr;
}

// sti_parse, and with `acceptCut` sti_parse_cut_short.
int parse_file(const uint8_t* data, uint64_t size, bool acceptCut, StiImage* image, StiCutShort* cut, char* error,
               size_t errorCapacity) {
    memset(image, 0, sizeof(*image));
    memset(cut, 0, sizeof(*cut));
    if (size < STI_HEADER_SIZE) {
        seterr(error, errorCapacity, "File is too short to be an STI image.");
        return 0;
    }
    if (memcmp(data, "STCI", 4) != 0) {
        seterr(error, errorCapacity, "Not an STI file (missing STCI signature).");
        return 0;
    }
    image->flags = sti_read_u32(data + OFF_FLAGS);
    image->height = sti_read_u16(data + OFF_HEIGHT);
    image->width = sti_read_u16(data + OFF_WIDTH);
    image->bitsPerPixel = data[OFF_BITS_PER_PIXEL];
    if (image->width == 0 || image->height == 0) {
        seterr(error, errorCapacity, "STI image has zero width or height.");
        return 0;
    }

    uint64_t pixelStart = 0;
    bool releaseRecord = false;
    const char* message = read_layout(data, size, image, &pixelStart, &releaseRecord);
    if (message == nullptr) {
        measure_parts(data, size, pixelStart, cut);
        message = acceptCut ? nullptr : cut_message(cut);
        releaseRecord = true;
    }
    if (message == nullptr) {
        image->pixelDataSize = cut->pixelBytesHeld;
        image->appDataSize = cut->appBytesHeld;
        const uint8_t* pixels = data + pixelStart;
        if (!copy_block(pixels, cut->pixelBytesHeld, &image->pixelData) ||
            !copy_block(pixels + cut->pixelBytesHeld, cut->appBytesHeld, &image->appData))
            message = "Out of memory.";
    }
    if (message == nullptr) return 1;
    if (releaseRecord) sti_free(image);
    seterr(error, errorCapacity, message);
    return 0;
}

}  // namespace

int sti_parse(const uint8_t* data, uint64_t size, StiImage* image, char* error, size_t errorCapacity) {
    StiCutShort cut;
    return parse_file(data, size, false, image, &cut, error, errorCapacity);
}

int sti_parse_cut_short(const uint8_t* data, uint64_t size, StiImage* image, StiCutShort* cut, char* error,
                        size_t errorCapacity) {
    const int ok = parse_file(data, size, true, image, cut, error, errorCapacity);
    if (!ok) memset(cut, 0, sizeof(*cut));
    return ok;
}

int sti_check_whole(const StiCutShort* cut, char* error, size_t errorCapacity) {
    const char* message = cut_message(cut);
    if (message == nullptr) return 1;
    seterr(error, errorCapacity, message);
    return 0;
}

void sti_free(StiImage* image) {
    free(image->subImages);
    free(image->pixelData);
    free(image->appData);
    memset(image, 0, sizeof(*image));
}
