// Decoding a parsed STI picture into palette indices and a mask, or 16-bit
// pixels into 24-bit RGB.
#include "sti.h"
#include "sti_internal.h"

#include <string.h>

namespace {

const char* const ROW_TOO_WIDE = "STI ETRLE row is wider than its sub-image.";
const char* const STREAM_ENDED = "STI ETRLE stream ended before the last row.";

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

// Zeroes indices [from, to); an empty page may come with null planes.
inline void zero_span(uint8_t* indices, size_t from, size_t to) {
    if (to > from) memset(indices + from, 0, to - from);
}

// Whole 16-pixel chunks of indices: stream bytes, or zeros.
inline void copy_chunk16(uint8_t* indices, const uint8_t* source) { memcpy(indices, source, 16); }

inline void zero_chunk16(uint8_t* indices) { memset(indices, 0, 16); }

// The fast path writes a run of n >= 1 pixels as whole chunks, at least two
// (runs of up to 32 take no branch on their length), so up to CHUNK_SLACK
// pixels past the run, and reads a literal's chunks as far past it in the
// stream. It is taken while both stay inside their buffers. What lies past
// the run is overwritten by the next run or the row's end, and a run near
// its row's end only writes into rows still to come: every pixel before the
// current position always holds its final value. Masks are made a row at a
// time, from the finished row.
const size_t CHUNK_SLACK = 31;

// Decodes one ETRLE stream of width x height pixels in one forward pass.
// Positions are offsets into the planes, which hold the page's rows back to
// back. Returns null on success or the failure's message (the planes then
// hold a partial picture that callers discard).
const char* decode_etrle(const uint8_t* stream, size_t length, uint32_t width, uint32_t height, uint8_t* indices,
                         uint8_t* mask) {
    if (height == 0) return nullptr;
    // Two u16 factors: the page's size fits 32 bits.
    const size_t total = (size_t)width * height;
    // A run of n >= 1 pixels from `at` is fast when at + n <= fastEnd and
    // its bytes in the stream end by streamFastEnd.
    const size_t pageFastEnd = total > CHUNK_SLACK ? total - CHUNK_SLACK : 0;
    const size_t streamFastEnd = length > CHUNK_SLACK ? length - CHUNK_SLACK : 0;
    size_t pos = 0;
    size_t at = 0;
    size_t rowEnd = width;
    uint32_t row = 0;
    for (;;) {
        // Whole chunks may reach past the row's end unless the page ends
        // within CHUNK_SLACK pixels of it.
        const bool roomAfterRow = rowEnd + CHUNK_SLACK <= total;
        const size_t fastEnd = roomAfterRow ? rowEnd : pageFastEnd;
        for (;;) {
            if (pos == length) {
                // The stream ended inside `row`: it must be the last one.
                if (at > rowEnd) return ROW_TOO_WIDE;
                if ((uint64_t)row + 1 < height) return STREAM_ENDED;
                zero_span(indices, at, rowEnd);
                mask_from_indices(indices + rowEnd - width, mask + rowEnd - width, width);
                return nullptr;
            }
            uint8_t b = stream[pos];
            // Runs on the fast path, one after another; each ends at least
            // CHUNK_SLACK bytes before the stream does, so the next control
            // byte is there. An end of row, or 0x80, goes the careful way.
            // Where the next control byte lies depends on this one: for a
            // literal that is b itself, one step shorter than b & 0x7F.
            for (;;) {
                if (b & 0x80) {
                    const size_t n = b & 0x7F;
                    if (n == 0 || at + n > fastEnd || pos + 1 > streamFastEnd) break;
                    zero_chunk16(indices + at);
                    zero_chunk16(indices + at + 16);
                    for (size_t k = 32; k < n; k += 16) zero_chunk16(indices + at + k);
                    at += n;
                    pos += 1;
                } else {
                    const size_t n = b;
                    if (n == 0 || at + n > fastEnd || pos + 1 + n > streamFastEnd) break;
                    const uint8_t* from = stream + pos + 1;
                    copy_chunk16(indices + at, from);
                    copy_chunk16(indices + at + 16, from + 16);
                    for (size_t k = 32; k < n; k += 16) copy_chunk16(indices + at + k, from + k);
                    at += n;
                    pos += 1 + n;
                }
                b = stream[pos];
            }
            // One control byte by the rules alone.
            ++pos;
            const size_t n = b & 0x7F;
            if (b == 0) break;
            if (b & 0x80) {
                // A run past the row's end is refused at the row's end or the
                // stream's, after any failure of the bytes between; until
                // then the position stays one past the row's end.
                if (at + n <= rowEnd) {
                    zero_span(indices, at, at + n);
                    at += n;
                } else {
                    at = rowEnd + 1;
                }
            } else {
                if (length - pos < n) return "STI ETRLE literal run is truncated.";
                if (at + n > rowEnd) return ROW_TOO_WIDE;
                memcpy(indices + at, stream + pos, n);
                pos += n;
                at += n;
            }
        }
        // End of row.
        if (at > rowEnd) return ROW_TOO_WIDE;
        const size_t rowStart = rowEnd - width;
        if (roomAfterRow) {
            // The mask's last chunk reads up to 15 bytes into the next row:
            // zeros, not bytes the caller left there.
            for (; at < rowEnd; at += 16) zero_chunk16(indices + at);
            zero_chunk16(indices + rowEnd);
            for (size_t k = rowStart; k < rowEnd; k += 16) mask_chunk16(indices + k, mask + k);
        } else {
            zero_span(indices, at, rowEnd);
            mask_from_indices(indices + rowStart, mask + rowStart, width);
        }
        // A stream that ends with a row's end-of-row byte has no bytes for
        // the next row; bytes after the last row are ignored.
        if (pos == length) return (uint64_t)row + 1 < height ? STREAM_ENDED : nullptr;
        if (++row == height) return nullptr;
        at = rowEnd;
        rowEnd += width;
    }
}

// The first `held` indices of an uncompressed picture of `total` pixels
// and their mask; the rest index 0.
void copy_picture(const StiImage* image, uint64_t held, uint64_t total, uint8_t* indices, uint8_t* mask) {
    if (held != 0) memcpy(indices, image->pixelData, (size_t)held);
    zero_span(indices, (size_t)held, (size_t)total);
    mask_from_indices(indices, mask, (size_t)total);
}

// Expands n little-endian 5-6-5 pixels to red, green, blue bytes.
void expand_rgb565(const uint8_t* p, uint64_t n, uint8_t* rgb) {
    for (uint64_t i = 0; i < n; ++i) {
        uint32_t v = sti_read_u16(p + 2 * i);
        uint32_t r5 = v >> 11, g6 = (v >> 5) & 0x3F, b5 = v & 0x1F;
        rgb[3 * i] = (uint8_t)((r5 << 3) | (r5 >> 2));
        rgb[3 * i + 1] = (uint8_t)((g6 << 2) | (g6 >> 4));
        rgb[3 * i + 2] = (uint8_t)((b5 << 3) | (b5 >> 2));
    }
}

}  // namespace

int sti_decode_sub(const StiImage* image, uint32_t index, uint8_t* indices, uint8_t* mask, char* error,
                   size_t errorCapacity) {
    const uint32_t etrleIndexed = STI_INDEXED | STI_ETRLE;
    if ((image->flags & etrleIndexed) != etrleIndexed || index >= image->subImageCount) {
        seterr(error, errorCapacity, "STI sub-image is not ETRLE indexed.");
        return 0;
    }
    // A record read from a file cut short may hold a stream only in part,
    // or not at all.
    if (!sti_sub_stream_held(image, index)) {
        seterr(error, errorCapacity, "STI sub-image data runs past the pixel section.");
        return 0;
    }
    const StiSubImage* e = &image->subImages[index];
    // An empty stream may come with a null pixelData, so no pointer is
    // formed for it.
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
    copy_picture(image, n, n, indices, mask);
    return 1;
}

int sti_decode_rgb565(const StiImage* image, uint8_t* rgb, char* error, size_t errorCapacity) {
    // width x height < 2^32, so twice it fits in 64 bits.
    uint64_t n = (uint64_t)image->width * image->height;
    if (image->pixelDataSize < 2 * n) {
        seterr(error, errorCapacity, "16-bit STI pixel data is too short.");
        return 0;
    }
    expand_rgb565(image->pixelData, n, rgb);
    return 1;
}

int sti_decode_indexed_held(const StiImage* image, uint8_t* indices, uint8_t* mask, char* error,
                            size_t errorCapacity) {
    if ((image->flags & (STI_RGB | STI_INDEXED | STI_ETRLE)) != STI_INDEXED) {
        seterr(error, errorCapacity, "STI is not an uncompressed indexed picture.");
        return 0;
    }
    copy_picture(image, sti_picture_pixels_held(image), (uint64_t)image->width * image->height, indices, mask);
    return 1;
}

int sti_decode_rgb565_held(const StiImage* image, uint8_t* rgb, char* error, size_t errorCapacity) {
    if ((image->flags & STI_RGB) == 0) {
        seterr(error, errorCapacity, "STI is not a 16-bit RGB picture.");
        return 0;
    }
    const uint64_t held = sti_picture_pixels_held(image);
    expand_rgb565(image->pixelData, held, rgb);
    // Both counts below 2^32: three times them fits in 64 bits.
    const uint64_t total = (uint64_t)image->width * image->height;
    if (total > held) memset(rgb + 3 * held, 0, (size_t)(3 * (total - held)));
    return 1;
}
