// sti.h - reading and writing STI images in memory.
//
// STI ("STCI" signature) is the palette-indexed picture and sprite format of
// an old tactical game. All integers are little-endian; the parts of a file
// follow each other without padding:
//
//   offset  size        part
//   0       64          header
//   64      768         palette: 256 x (red, green, blue)      INDEXED files
//   832     16 * n      sub-image table, n = subImageCount     INDEXED + ETRLE
//   ...     pixelSize   pixel section (may be empty)
//   ...     appSize     application data block (opaque, may be empty)
//   ...                 anything after it is ignored
//
// Header fields read or written here (other bytes are zero when written):
//   0  "STCI"               16 u32 flags            28 u16 subImageCount
//   4  u32 unpackedSize     20 u16 height           30..32 u8 8, 8, 8 (written)
//   8  u32 pixelDataSize    22 u16 width            44 u8 bitsPerPixel
//                           24 u32 paletteColours   48 u32 appDataSize
//
// Flags: STI_RGB 0x04 (16-bit 5-6-5 pixels at offset 64, tested first),
// STI_INDEXED 0x08, STI_ZLIB 0x10 (refused), STI_ETRLE 0x20 (with INDEXED:
// the pixel section holds one run-length stream per table entry).
//
// Table entry (16 bytes, StiSubImage): u32 dataOffset (from the start of the
// pixel section), u32 dataLength, u16 preserved1, u16 preserved2, u16 height,
// u16 width. Streams may lie in any order, overlap or be empty; a sub-image
// of width 0 or height 0 is "empty".
//
// ETRLE stream: rows top to bottom, each a sequence of control bytes c:
//   0x00        end of row (the rest of the row is transparent)
//   0x80..0xFF  (c & 0x7F) transparent pixels (index 0)
//   0x01..0x7F  c literal palette indices follow
// The last row's end-of-row byte may be missing; bytes after it are ignored.
// Index 0 is the transparent colour everywhere.
//
// Conventions: every function that can fail returns 1 on success and 0 on
// failure, with one fixed English message copied into the caller's error
// buffer (may be null; always NUL-terminated and cut to its capacity). The
// codec keeps no state and does no I/O; sti_parse, sti_parse_cut_short,
// sti_write, sti_encode_page and sti_write_pages allocate with the C
// allocator.
#ifndef STI_STI_H
#define STI_STI_H

#include <stddef.h>
#include <stdint.h>

enum : uint32_t {
    STI_RGB = 0x04,
    STI_INDEXED = 0x08,
    STI_ZLIB = 0x10,
    STI_ETRLE = 0x20,
};

enum : uint32_t {
    STI_HEADER_SIZE = 64,
    STI_PALETTE_SIZE = 768,
    STI_SUBIMAGE_ENTRY_SIZE = 16,
};

// One sub-image table entry, field for field as stored in the file.
struct StiSubImage {
    uint32_t dataOffset;  // from the start of the pixel section
    uint32_t dataLength;
    uint16_t preserved1;  // carried unchanged, never interpreted
    uint16_t preserved2;
    uint16_t height;
    uint16_t width;
};

// A parsed file. Owns subImages, pixelData and appData (C allocator); holds
// no pointer into the bytes it was parsed from.
struct StiImage {
    uint16_t width;           // header width, never 0 after a parse
    uint16_t height;          // header height, never 0 after a parse
    uint8_t bitsPerPixel;     // 16 for RGB images, 8 for INDEXED images
    uint32_t flags;           // the whole flags word as stored
    uint32_t paletteColours;  // 256 for INDEXED images, 0 for RGB images
    uint8_t palette[768];     // 256 x (red, green, blue); zero for RGB images
    uint32_t subImageCount;   // >= 1 for INDEXED + ETRLE, else 0
    StiSubImage* subImages;   // null when subImageCount is 0
    uint8_t* pixelData;       // null when pixelDataSize is 0
    uint32_t pixelDataSize;
    uint8_t* appData;         // null when appDataSize is 0
    uint32_t appDataSize;
};

// Validates a whole file and copies its parts into *image (zeroed first;
// release a previously parsed record with sti_free before reusing it).
int sti_parse(const uint8_t* data, uint64_t size, StiImage* image, char* error, size_t errorCapacity);

// Releases the record's buffers and zeroes it. Harmless on a zeroed record.
void sti_free(StiImage* image);

// Index of the first sub-image with non-zero width and height, or -1 when
// the image is not INDEXED + ETRLE or has no such sub-image.
int32_t sti_primary_sub(const StiImage* image);

// Size of the primary sub-image, or the header's size when there is none.
void sti_canvas_size(const StiImage* image, uint16_t* width, uint16_t* height);

// Decodes ETRLE sub-image `index` into width x height bytes of indices and
// mask (1 where the index is non-zero). Buffer sizes are the caller's duty.
int sti_decode_sub(const StiImage* image, uint32_t index, uint8_t* indices, uint8_t* mask, char* error,
                   size_t errorCapacity);

// Decodes the main picture (primary sub-image, or the uncompressed picture)
// into buffers of the size sti_canvas_size reports.
int sti_decode_indexed(const StiImage* image, uint8_t* indices, uint8_t* mask, char* error, size_t errorCapacity);

// Expands 16-bit 5-6-5 pixels to 3 x width x height bytes of red, green, blue.
int sti_decode_rgb565(const StiImage* image, uint8_t* rgb, char* error, size_t errorCapacity);

// A file cut short: one whose header, palette and table are whole but
// which ends before the pixel section or the application data the header
// records. Sizes of the parts as recorded, and how much of each the file
// holds.
struct StiCutShort {
    uint64_t recordedSize;    // header to the end of the application data, as the header records them
    uint64_t heldSize;        // the part of it the file holds
    uint32_t pixelDataSize;   // as recorded
    uint32_t pixelBytesHeld;  // its first bytes, in the file
    uint32_t appDataSize;     // as recorded
    uint32_t appBytesHeld;
};

// Reads a file as sti_parse does, and also one cut short: then *image
// holds the bytes the file has (pixelDataSize and appDataSize count them;
// the table is as stored, so streams may lie past pixelData) and *cut says
// what the header records beside it. Table entries are checked against
// the recorded pixel section, as sti_parse checks them. Refuses every
// other fault with sti_parse's message, leaving *cut zero.
int sti_parse_cut_short(const uint8_t* data, uint64_t size, StiImage* image, StiCutShort* cut, char* error,
                        size_t errorCapacity);

// 1 when the file held every byte *cut records; else 0 with the message
// sti_parse refuses such a file with ("STI pixel data is truncated." or
// "STI application data is truncated.").
int sti_check_whole(const StiCutShort* cut, char* error, size_t errorCapacity);

// 1 when sub-image `index` of an INDEXED + ETRLE record has every byte of
// its stream in pixelData (always after sti_parse; an empty stream counts);
// 0 when not, or for no such sub-image. sti_decode_sub refuses the others.
int sti_sub_stream_held(const StiImage* image, uint32_t index);

// How many pixels of the picture of a 16-bit or uncompressed indexed
// record pixelData holds whole, from the first: at most width x height;
// 0 for an ETRLE file.
uint64_t sti_picture_pixels_held(const StiImage* image);

// As sti_decode_indexed for an uncompressed picture, and as
// sti_decode_rgb565, for a record whose pixelData holds only part of the
// picture: the pixels sti_picture_pixels_held counts are decoded, the rest
// are index 0 (mask 0), or black.
int sti_decode_indexed_held(const StiImage* image, uint8_t* indices, uint8_t* mask, char* error,
                            size_t errorCapacity);
int sti_decode_rgb565_held(const StiImage* image, uint8_t* rgb, char* error, size_t errorCapacity);

// A sub-image carried unchanged into a written file.
struct StiKeptSubImage {
    uint16_t preserved1;
    uint16_t preserved2;
    uint16_t height;
    uint16_t width;
    const uint8_t* data;  // its ETRLE stream, copied byte for byte
    uint32_t length;      // may be 0
};

// What sti_write encodes: one page of indices plus what is carried over.
struct StiWriteInput {
    uint16_t width;                // page width, not 0
    uint16_t height;               // page height, not 0
    const uint8_t* palette;        // 768 bytes
    const uint8_t* indices;        // width x height, rows top to bottom
    const uint8_t* appData;        // may be null when appDataSize is 0
    uint32_t appDataSize;
    const StiKeptSubImage* kept;   // in table order; may be null when keptCount is 0
    uint32_t keptCount;            // at most 65534
    uint32_t pagePosition;         // the page's table index; beyond keptCount puts it first
    uint16_t headerWidth;          // 0 stores width
    uint16_t headerHeight;         // 0 stores height
    uint16_t pagePreserved1;       // the page's own table fields (a sprite frame's x and y offsets); 0 for a
    uint16_t pagePreserved2;       // new page
    const uint8_t* pageStream;     // the page's stream as the opened file had it, written as it is instead of
    uint32_t pageStreamLength;     // an encoding of `indices` (which may then be null); null to encode
};

// Builds a complete ETRLE indexed STI file. On success *out is a malloc'd
// block the caller frees and *outSize the file's length; on failure they
// are null and 0. The streams lie in the pixel section in table order, the
// page's at its own entry's place, each right after the one before; a
// sub-image with the same data pointer and a non-zero length as an earlier
// one (entries that shared a stream in the file they come from, the page's
// given stream included) shares its copy and offset, and an empty one
// points at the running end. Refuses more than 65534 kept sub-images and
// any file that would not fit 32-bit sizes and offsets (4 GiB - 1 bytes in
// all), rather than write wrapped values.
int sti_write(const StiWriteInput* input, uint8_t** out, uint64_t* outSize, char* error, size_t errorCapacity);

// Encodes width x height indices (rows top to bottom, no padding) as the
// ETRLE stream sti_write writes for its page: each row cut into maximal runs
// of index 0 and of other indices, pieces of at most 127, and closed with
// 0x00. A page of width 0 gives one 0x00 per row, one of height 0 an empty
// stream; indices may be null for either. On success *out is a malloc'd
// block of *outLength bytes the caller frees (allocated even for length 0);
// on failure they are null and 0. Refuses a stream of 2^32 bytes or more,
// which no file can hold.
int sti_encode_page(const uint8_t* indices, uint16_t width, uint16_t height, uint8_t** out, uint32_t* outLength,
                    char* error, size_t errorCapacity);

// 1 when `length` bytes of ETRLE `stream` decode, as sti_decode_sub decodes
// a sub-image of width x height, to exactly `indices` (width x height bytes,
// rows top to bottom); 0 when they decode to anything else or not at all.
// Reads no byte past the stream and allocates nothing.
int sti_stream_matches(const uint8_t* stream, uint32_t length, uint16_t width, uint16_t height,
                       const uint8_t* indices);

// What sti_write_pages assembles: every sub-image as a ready ETRLE stream
// (from sti_encode_page, or carried over), stored as given.
struct StiPagesInput {
    const uint8_t* palette;         // 768 bytes
    const StiKeptSubImage* pages;   // in table order
    uint32_t pageCount;             // 1 to 65535
    const uint8_t* appData;         // may be null when appDataSize is 0
    uint32_t appDataSize;
    uint16_t headerWidth;           // not 0
    uint16_t headerHeight;          // not 0
};

// Builds a complete ETRLE indexed STI file of the given sub-images, their
// streams back to back in table order; unpackedSize is the first
// sub-image's width x height, as sti_write stores for a page in first place.
// Output and limits as sti_write; also refuses no pages or more than 65535.
int sti_write_pages(const StiPagesInput* input, uint8_t** out, uint64_t* outSize, char* error,
                    size_t errorCapacity);

// For a writer that puts each stream into its output as it is made instead
// of holding them all: whether a file of `pageCount` sub-images whose
// streams take `streamBytes` in all, with `appDataSize` bytes of
// application data, stays within the limit sti_write_pages keeps (4 GiB - 1
// bytes in all). 1 when it does; 0, with sti_write_pages's message, when
// not. Checked after each stream with the total so far and appDataSize 0,
// it refuses at the first stream too many.
int sti_pages_fit(uint32_t pageCount, uint64_t streamBytes, uint32_t appDataSize, char* error,
                  size_t errorCapacity);

// The bytes of sti_write_pages's file that come before the streams (header,
// palette and table), made from the streams' lengths alone: their data may
// be null. The streams follow them back to back in table order, then the
// application data. On success *out is a malloc'd block of *outSize bytes
// (832 + 16 x pageCount) and *fileSize the whole file's length; on failure
// they are null and 0. Refuses what sti_write_pages refuses but a stream
// without bytes.
int sti_write_pages_head(const StiPagesInput* input, uint8_t** out, uint64_t* outSize, uint64_t* fileSize,
                         char* error, size_t errorCapacity);

// Header bytes the format leaves uninterpreted: no reader looks at them, so
// a writer may store anything there, and other tools do (sizes, colour
// depths, offsets of their own). A converter that rebuilds a file keeps
// them to give back the same bytes. Each pixel form has its own set:
//
//   indexed (with or without ETRLE): unpackedSize (bytes 4-7) and bytes
//                                    12-15, 30-43, 45-47 and 52-63
//   16-bit RGB:                      bytes 12-15, 24-43, 45-47 and 52-63
//   both:                            the flag bits outside STI_FORM_FLAGS
//
// The set is for tools that rebuild files; sti_write and sti_write_pages
// store their header as described at the top of this file.

// The flag bits that say a file's pixel form; every other bit is kept.
constexpr uint32_t STI_FORM_FLAGS = STI_RGB | STI_INDEXED | STI_ZLIB | STI_ETRLE;

enum StiHeaderForm : uint32_t {
    STI_FORM_INDEXED = 0,
    STI_FORM_RGB16 = 1,
};

enum : uint32_t {
    STI_KEPT_BYTES_INDEXED = 33,  // 4 + 14 + 3 + 12
    STI_KEPT_BYTES_RGB16 = 39,    // 4 + 20 + 3 + 12
    STI_KEPT_BYTES_MAX = 39,
};

// `length` header bytes from `offset`.
struct StiByteRange {
    uint8_t offset;
    uint8_t length;
};

// One file's uninterpreted header bytes.
struct StiPreservedHeader {
    uint32_t form;                      // STI_FORM_INDEXED or STI_FORM_RGB16
    uint32_t unpackedSize;              // bytes 4-7; indexed form only, 0 for 16-bit RGB
    uint32_t flags;                     // the flag bits outside STI_FORM_FLAGS
    uint8_t bytes[STI_KEPT_BYTES_MAX];  // the form's ranges one after another in offset order
};

// The byte ranges of `form` in offset order (their count in *count), or
// null with *count 0 for an unknown form. unpackedSize is not among them.
const StiByteRange* sti_preserved_ranges(uint32_t form, uint32_t* count);

// The number of bytes the ranges of `form` hold (STI_KEPT_BYTES_INDEXED or
// STI_KEPT_BYTES_RGB16); 0 for an unknown form.
uint32_t sti_preserved_byte_count(uint32_t form);

// Reads the set from the first 64 bytes of a file: the form from the flags
// (RGB first, as sti_parse reads it), then that form's bytes. Fails for
// fewer than 64 bytes, a missing "STCI" signature, or a header that is
// neither RGB nor INDEXED.
int sti_read_preserved_header(const uint8_t* file, uint64_t size, StiPreservedHeader* kept, char* error,
                              size_t errorCapacity);

// Stores `kept` into the 64-byte header at `file` (a file a writer has
// made, `size` bytes): its bytes, unpackedSize for the indexed form, and its
// flag bits in place of the header's own outside STI_FORM_FLAGS. Refuses,
// changing nothing, a set of another form than the header's and flag bits
// inside STI_FORM_FLAGS, which would change what the file is.
int sti_apply_preserved_header(const StiPreservedHeader* kept, uint8_t* file, uint64_t size, char* error,
                               size_t errorCapacity);

// The 16-bit RGB form: a 64-byte header (flags STI_RGB, bitsPerPixel 16)
// and width x height little-endian 5-6-5 pixels (red in bits 15-11, green
// 10-5, blue 4-0) from offset 64, then the application data block.

// The 5-6-5 value of an 8-bit colour, each channel rounded to nearest:
// red and blue (c * 31 + 127) / 255, green (c * 63 + 127) / 255. Every
// colour sti_decode_rgb565 gives comes back to its own value.
uint16_t sti_pack_rgb565(uint8_t red, uint8_t green, uint8_t blue);

// What sti_write_rgb16 writes: pixel i (rows top to bottom) has its red at
// red[i * pixelStep], its green and blue likewise, so three planes
// (pixelStep 1), interleaved bytes (the three pointers one apart,
// pixelStep 3) and one grey plane (all three the same) all serve.
struct StiRgb16Input {
    uint16_t width;                // not 0
    uint16_t height;               // not 0
    const uint8_t* red;
    const uint8_t* green;
    const uint8_t* blue;
    size_t pixelStep;
    const uint8_t* appData;        // may be null when appDataSize is 0
    uint32_t appDataSize;
    const StiPreservedHeader* kept;  // the 16-bit form's uninterpreted header bytes and flag bits; null gives
                                     // the masks 0xF800, 0x07E0, 0x001F, 0 (bytes 24-39) and depths 5, 6, 5, 0
                                     // (bytes 40-43) that real files have
};

// Builds a complete 16-bit RGB STI file: pixelDataSize and unpackedSize
// are both 2 x width x height. Output as sti_write; refuses a file past
// 32-bit sizes and a kept set of the indexed form.
int sti_write_rgb16(const StiRgb16Input* input, uint8_t** out, uint64_t* outSize, char* error,
                    size_t errorCapacity);


#endif
