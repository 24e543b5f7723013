// Decoding a parsed STI picture into palette indices and a mask, or 16-bit
// pixels into 24-bit RGB.
#include "sti.h"
#include "sti_internal.h"

#include <string.h>

namespace {

const char* const ROW_TOO_WIDE = "STI ETRLE row is wider than its sub-image.";

// Sets 16 mask bytes to 1 where the value is non-zero. Results go through
// a local block, so the compiler needs no alias check and emits a compare
// and a store.
inline void mask_chunk16(const uint8_t* values, uint8_t* mask) {
    uint8_t m[16];
    for (int k = 0; k < 16; ++k) m[k] = (uint8_t)(values[k] != 0);
    memcpy(mask, m, 16);
}

// Sets mask[k] to 1 where indices[k] is non-zero, without branches.
void mask_from_indices(const uint8_t* indices, uint8_t* mask, size_t n) {
    size_t k = 0;
    for (; k + 16 <= n; k += 16) mask_chunk16(indices + k, mask + k);
    for (; k < n; ++k) mask[k] = (uint8_t)(indices[k] != 0);
}

// Zeroes columns [from, to) of one row of both planes.
inline void clear_span(uint8_t* indices, uint8_t* mask, size_t from, size_t to) {
    if (to > from) {
        memset(indices + from, 0, to - from);
        memset(mask + from, 0, to - from);
    }
}

// Writes 16 pixels of a run: the stream bytes for a literal (select 0xFF),
// zeros for a transparent run (select 0x00), and their mask. Fixed-size and
// branch-free, so the compiler turns it into a few vector instructions.
inline void put_chunk16(uint8_t* indices, uint8_t* mask, const uint8_t* source, uint8_t select) {
    uint8_t chunk[16], m[16];
    for (int k = 0; k < 16; ++k) chunk[k] = (uint8_t)(source[k] & select);
    for (int k = 0; k < 16; ++k) m[k] = (uint8_t)(chunk[k] != 0);
    memcpy(indices, chunk, 16);
    memcpy(mask, m, 16);
}

// A run takes the fast path when its whole-chunk writes stay inside the row
// and its reads inside the stream: 32 bytes beyond the run cover the
// rounding of n up to whole chunks (n + 15) and the two-chunk minimum.
const uint32_t CHUNK_SLACK = 32;
const size_t STREAM_SLACK = 0x7F + CHUNK_SLACK;

// Decodes one ETRLE stream of width x height pixels in one forward pass.
// The result equals zero-filling both planes first and then writing every
// literal. Instead, each pixel of a row before `written` holds its final
// value; pixels from `written` on may hold scratch bytes of a whole-chunk
// write and are overwritten by a later run or the zero fill of the row's
// end. Returns null on success or the failure's message (the planes then
// hold a partial picture that callers discard).
const char* decode_etrle(const uint8_t* stream, size_t length, uint32_t width, uint32_t height, uint8_t* indices,
                         uint8_t* mask) {
    if (height == 0) return nullptr;
    size_t pos = 0;
    uint32_t row = 0;
    // Column counters are 64-bit: a stream of at most 2^32 bytes adds at
    // most 127 per byte, far below 2^64, so runs past the width are caught.
    uint64_t column = 0;
    uint64_t written = 0;
    uint8_t* rowIndices = indices;
    uint8_t* rowMask = mask;
    if (length != 0) {
        for (;;) {
            uint8_t b = stream[pos++];
            size_t n = b & 0x7F;
            if (b != 0 && column + n + CHUNK_SLACK <= width && length - pos >= STREAM_SLACK) {
                // Neither run kind can fail or end the stream here; both are
                // written the same way so the kind costs no branch.
                uint8_t select = (uint8_t)(0u - (uint32_t)(b < 0x80));
                clear_span(rowIndices, rowMask, (size_t)written, (size_t)column);
                uint8_t* toIndices = rowIndices + column;
                uint8_t* toMask = rowMask + column;
                const uint8_t* from = stream + pos;
                put_chunk16(toIndices, toMask, from, select);
                put_chunk16(toIndices + 16, toMask + 16, from + 16, select);
                for (size_t k = 32; k < n; k += 16) put_chunk16(toIndices + k, toMask + k, from + k, select);
                pos += b < 0x80 ? n : 0;  // a select the compiler keeps off the branch predictor
                column += n;
                written = column;
            } else if (b == 0) {
                if (column > width) return ROW_TOO_WIDE;
                clear_span(rowIndices, rowMask, (size_t)written, width);
                written = width;
                if (pos == length) break;
                if (++row == height) return nullptr;  // bytes after the last row are ignored
                rowIndices += width;
                rowMask += width;
                column = written = 0;
            } else if (b & 0x80) {
                // Transparent pixels keep the zero fill written before the
                // next literal or at the row's end.
                column += n;
                if (pos == length) {
                    if (column > width) return ROW_TOO_WIDE;
                    break;
                }
            } else {
                if (length - pos < n) return "STI ETRLE literal run is truncated.";
                if (column + n > width) return ROW_TOO_WIDE;
                clear_span(rowIndices, rowMask, (size_t)written, (size_t)column);
                memcpy(rowIndices + column, stream + pos, n);
                mask_from_indices(stream + pos, rowMask + column, n);
                pos += n;
                column += n;
                written = column;
                if (pos == length) break;
            }
        }
    }
    // The stream ended inside `row`: it must be the last one.
    if ((uint64_t)row + 1 < height) return "STI ETRLE stream ended before the last row.";
    clear_span(rowIndices, rowMask, (size_t)written, width);
    return nullptr;
}

}  // namespace

int sti_decode_sub(const StiImage* image, uint32_t index, uint8_t* indices, uint8_t* mask, char* error,
                   size_t errorCapacity) {
    const uint32_t etrleIndexed = STI_INDEXED | STI_ETRLE;
    if ((image->flags & etrleIndexed) != etrleIndexed || index >= image->subImageCount) {
        seterr(error, errorCapacity, "STI sub-image is not ETRLE indexed.");
        return 0;
    }
    const StiSubImage* e = &image->subImages[index];
    // A parsed record keeps every stream inside pixelData; an empty stream
    // may come with a null pixelData, so no pointer is formed for it.
    const uint8_t* stream = e->dataLength != 0 ? image->pixelData + e->dataOffset : nullptr;
    const char* message = decode_etrle(stream, e->dataLength, e->width, e->height, indices, mask);
    if (message != nullptr) {
        seterr(error, errorCapacity, message);
        return 0;
    }
    return 1;
}

int sti_decode_indexed(const StiImage* image, uint8_t* indices, uint8_t* mask, char* error, size_t errorCapacity) {
    if ((image->flags & STI_INDEXED) == 0) {
        seterr(error, errorCapacity, "STI is not indexed.");
        return 0;
    }
    if (image->flags & STI_ETRLE) {
        int32_t primary = sti_primary_sub(image);
        if (primary < 0) {
            seterr(error, errorCapacity, "ETRLE STI has no non-empty sub-image.");
            return 0;
        }
        return sti_decode_sub(image, (uint32_t)primary, indices, mask, error, errorCapacity);
    }
    // Two u16 factors: the product fits in 32 bits.
    uint64_t n = (uint64_t)image->width * image->height;
    if (image->pixelDataSize < n) {
        seterr(error, errorCapacity, "Uncompressed STI pixel data is too short.");
        return 0;
    }
    if (n != 0) {
        memcpy(indices, image->pixelData, (size_t)n);
        mask_from_indices(indices, mask, (size_t)n);
    }
    return 1;
}

int sti_decode_rgb565(const StiImage* image, uint8_t* rgb, char* error, size_t errorCapacity) {
    // width x height < 2^32, so twice it fits in 64 bits.
    uint64_t n = (uint64_t)image->width * image->height;
    if (image->pixelDataSize < 2 * n) {
        seterr(error, errorCapacity, "16-bit STI pixel data is too short.");
        return 0;
    }
    const uint8_t* p = image->pixelData;
    for (uint64_t i = 0; i < n; ++i) {
        uint32_t v = sti_read_u16(p + 2 * i);
        uint32_t r5 = v >> 11, g6 = (v >> 5) & 0x3F, b5 = v & 0x1F;
        rgb[3 * i] = (uint8_t)((r5 << 3) | (r5 >> 2));
        rgb[3 * i + 1] = (uint8_t)((g6 << 2) | (g6 >> 4));
        rgb[3 * i + 2] = (uint8_t)((b5 << 3) | (b5 >> 2));
    }
    return 1;
}
