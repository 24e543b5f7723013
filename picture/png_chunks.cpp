#include "picture/png_chunks.h"

#include <string.h>

#include "picture/png_checksum.h"

namespace picture {

namespace {

const size_t kSignatureSize = 8;
// Length, type and checksum around each chunk's body.
const size_t kChunkFrame = 12;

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

size_t walk_png_chunks(const uint8_t* png, size_t size, PngChunkRules* rules) {
    // A chunk cut short still has its length and type judged (and an
    // IHDR's body, when whole), as the stream judges them before it reads
    // on.
    size_t total = 0;
    for (size_t at = kSignatureSize; size >= at && size - at >= 8; at += total) {
        const uint32_t length = read_be32(png + at);
        const uint8_t* type = png + at + 4;
        const bool header = memcmp(type, "IHDR", 4) == 0 && length == kPngHeaderSize;
        if (header && size - at - 8 < kPngHeaderSize) break;
        if (!rules->take_chunk(length, type, header ? png + at + 8 : nullptr)) return at;
        if (!chunk_at(png, size, at, &total)) break;
        const uint32_t stored = read_be32(png + at + 8 + length);
        if (!is_unread_chunk(type) && !rules->take_checksum(stored, png_checksum(0, type, 4 + (size_t)length)))
            return at;
        if (rules->ended()) return at + total;
    }
    rules->take_cut_short();
    return size;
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
