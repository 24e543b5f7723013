#include "picture/png_chunks.h"

#include <string.h>

namespace picture {

namespace {

const size_t kSignatureSize = 8;
// Length, type and checksum around each chunk's body.
const size_t kChunkFrame = 12;

uint32_t read_be32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

// The chunk at `at`: its whole size in *total; false when it does not fit
// in `size` (compared by subtraction, so nothing wraps).
bool chunk_at(const uint8_t* data, size_t size, size_t at, size_t* total) {
    if (size - at < kChunkFrame) return false;
    const uint32_t length = read_be32(data + at);
    if (length > size - at - kChunkFrame) return false;
    *total = kChunkFrame + length;
    return true;
}

bool is_one_of(const uint8_t* type, const char* const (&types)[4]) {
    for (const char* t : types)
        if (memcmp(type, t, 4) == 0) return true;
    return false;
}

bool is_colour_space(const uint8_t* type) {
    static const char* const kTypes[4] = {"gAMA", "sRGB", "cHRM", "iCCP"};
    return is_one_of(type, kTypes);
}

}  // namespace

bool find_png_chunk(const uint8_t* data, size_t size, const char* type, PngChunk* chunk) {
    size_t total = 0;
    for (size_t at = kSignatureSize; at < size && chunk_at(data, size, at, &total); at += total) {
        if (memcmp(data + at + 4, type, 4) != 0) continue;
        chunk->length = read_be32(data + at);
        chunk->body = data + at + 8;
        return true;
    }
    return false;
}

bool is_unread_chunk(const uint8_t* type) {
    static const char* const kTypes[4] = {"tEXt", "zTXt", "iTXt", "iCCP"};
    return is_one_of(type, kTypes);
}

void drop_chunks(Bytes* png, bool (*dropped)(const uint8_t* type)) {
    if (png->size() < kSignatureSize) return;
    Bytes kept(png->begin(), png->begin() + kSignatureSize);
    size_t total = 0;
    size_t at = kSignatureSize;
    for (; at < png->size() && chunk_at(png->data(), png->size(), at, &total); at += total) {
        if (!dropped(png->data() + at + 4)) kept.insert(kept.end(), png->begin() + at, png->begin() + at + total);
    }
    if (at == png->size()) png->swap(kept);
}

void drop_colour_space_chunks(Bytes* png) { drop_chunks(png, is_colour_space); }

}  // namespace picture
