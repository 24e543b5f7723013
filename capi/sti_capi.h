/* sti_capi.h - the C interface to the STI codec and the palette library,
 * for front ends written in other languages (Python through ctypes, the
 * browser through WebAssembly). Built as a shared library: libsti_capi.so
 * natively, sti_capi.dll for Windows.
 *
 * STI files are the palette-indexed pictures and sprites of an old tactical
 * game: a 64-byte header, a palette of 256 colours, a table of pages
 * ("sub-images", each with its size, two 16-bit fields that sprites use as
 * signed x and y offsets, and a run-length stream of palette indices), the
 * pixel section and an opaque application data block. Index 0 is
 * transparent everywhere. Two other forms hold one picture: uncompressed
 * indices, and 16-bit 5-6-5 RGB pixels (loading screens).
 *
 * Conventions, the same for every call:
 * - Plain C types of fixed width. Sizes of byte blocks are uint64_t; page
 *   and pixel counts uint32_t (a page has at most 65535 x 65535 pixels).
 * - Every call that can fail returns int32_t: 1 on success, 0 on failure.
 *   Its last argument `error` may be null; otherwise *error is set to null
 *   on success and, on failure, to an StiCapiError whose message (UTF-8,
 *   NUL-terminated) says why. Release it with sti_capi_error_free.
 * - Calls that cannot fail return their value directly: the version
 *   number, an error's message, a block's bytes and size, and the free
 *   calls (which take null and do nothing).
 * - Memory the library hands out is freed only by the library's own free
 *   calls (sti_capi_bytes_free, sti_capi_file_free, ...), never by the
 *   caller's allocator: a Windows DLL's C runtime and the caller's must not
 *   free each other's memory. Pointers a handle hands out (a page's
 *   stream, the palette) stay valid until that handle is released.
 * - No global state: every object belongs to a handle the caller
 *   releases, and calls on different handles may run on different threads
 *   at once (one handle is used by one thread at a time).
 * - Buffers the caller fills or reads come with their size, checked
 *   before anything is written; a null handle, an index out of range or a
 *   short buffer is a failure with a message, never a crash.
 * - The interface has a version, STI_CAPI_VERSION. A caller checks it at
 *   load with sti_capi_check_version, which refuses a library of another
 *   version, naming both.
 */
#ifndef STI_CAPI_H
#define STI_CAPI_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(STI_CAPI_BUILD)
#define STI_CAPI_API __declspec(dllexport)
#else
#define STI_CAPI_API
#endif
#elif defined(__GNUC__)
#define STI_CAPI_API __attribute__((visibility("default")))
#else
#define STI_CAPI_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The interface version this header describes. It changes whenever an
 * entry, an argument or a structure changes. */
#define STI_CAPI_VERSION 1u

/* ---- Errors ------------------------------------------------------------ */

typedef struct StiCapiError StiCapiError;

/* The failure's message, UTF-8; valid until the error is released. */
STI_CAPI_API const char* sti_capi_error_message(const StiCapiError* error);

STI_CAPI_API void sti_capi_error_free(StiCapiError* error);

/* ---- Version ----------------------------------------------------------- */

/* The version of the interface the library implements. */
STI_CAPI_API uint32_t sti_capi_version(void);

/* Succeeds when the library implements `callerVersion` (the caller's
 * STI_CAPI_VERSION); otherwise fails with a message naming both versions. */
STI_CAPI_API int32_t sti_capi_check_version(uint32_t callerVersion, StiCapiError** error);

/* ---- Byte blocks --------------------------------------------------------- */

/* A block of bytes the library made (a written file, an encoded stream). */
typedef struct StiCapiBytes StiCapiBytes;

/* The block's bytes (never null for a block, even of size 0). */
STI_CAPI_API const uint8_t* sti_capi_bytes_data(const StiCapiBytes* bytes);

STI_CAPI_API uint64_t sti_capi_bytes_size(const StiCapiBytes* bytes);

STI_CAPI_API void sti_capi_bytes_free(StiCapiBytes* bytes);

/* ---- Reading a file -------------------------------------------------------- */

/* A parsed file. It holds copies of the file's parts, not the caller's
 * bytes, which may go as soon as sti_capi_file_open returns. */
typedef struct StiCapiFile StiCapiFile;

/* The file's pixel form. */
#define STI_CAPI_FORM_ETRLE 1u        /* indexed, a table of run-length pages */
#define STI_CAPI_FORM_UNCOMPRESSED 2u /* indexed, one picture of plain indices */
#define STI_CAPI_FORM_RGB16 3u        /* one picture of 16-bit 5-6-5 pixels */

typedef struct StiCapiFileInfo {
    uint32_t form;           /* STI_CAPI_FORM_... */
    uint32_t flags;          /* the header's flags word as stored */
    uint16_t width;          /* the header's size, never 0 */
    uint16_t height;
    uint16_t pictureWidth;   /* the main picture's size: the first page with */
    uint16_t pictureHeight;  /* a size, else the header's */
    uint32_t pageCount;      /* table entries (ETRLE), else 0 */
    int32_t firstPage;       /* the first page with a size; -1 when none */
    uint32_t bitsPerPixel;   /* 8 indexed, 16 RGB */
    uint32_t paletteColours; /* 256 indexed, 0 RGB */
    uint32_t pixelDataSize;  /* the pixel section's bytes */
    uint32_t appDataSize;    /* the application data block's bytes */
} StiCapiFileInfo;

/* One page of an ETRLE file, as its table entry says. */
typedef struct StiCapiPageInfo {
    uint16_t width;       /* 0 x 0 (or any zero side) is an empty page */
    uint16_t height;
    uint16_t preserved1;  /* the entry's two 16-bit fields as stored */
    uint16_t preserved2;
    int32_t x;            /* the same fields read as signed offsets */
    int32_t y;
    uint32_t dataOffset;  /* the stream's place in the pixel section */
    uint32_t dataLength;
} StiCapiPageInfo;

/* Parses `size` bytes of a whole file. Refuses what the codec refuses
 * (with its message): a short or foreign file, zlib-compressed pixels, RGB
 * of another depth, a table or stream past the end. A page whose stream
 * does not decode still opens; decoding that page fails. */
STI_CAPI_API int32_t sti_capi_file_open(const uint8_t* data, uint64_t size, StiCapiFile** file,
                                        StiCapiError** error);

STI_CAPI_API void sti_capi_file_free(StiCapiFile* file);

STI_CAPI_API int32_t sti_capi_file_info(const StiCapiFile* file, StiCapiFileInfo* info, StiCapiError** error);

/* The 64 header bytes as stored. */
STI_CAPI_API int32_t sti_capi_file_header(const StiCapiFile* file, const uint8_t** header, StiCapiError** error);

/* The palette, 256 x (red, green, blue); an RGB file has none. */
STI_CAPI_API int32_t sti_capi_file_palette(const StiCapiFile* file, const uint8_t** palette, StiCapiError** error);

/* The application data block (*data is never null, *size may be 0). */
STI_CAPI_API int32_t sti_capi_file_app_data(const StiCapiFile* file, const uint8_t** data, uint64_t* size,
                                            StiCapiError** error);

STI_CAPI_API int32_t sti_capi_file_page(const StiCapiFile* file, uint32_t index, StiCapiPageInfo* info,
                                        StiCapiError** error);

/* The page's run-length stream as stored, for writing it again unchanged
 * (*stream is never null, *length may be 0). */
STI_CAPI_API int32_t sti_capi_file_page_stream(const StiCapiFile* file, uint32_t index, const uint8_t** stream,
                                               uint64_t* length, StiCapiError** error);

/* Decodes page `index` into width x height indices, rows top to bottom;
 * `capacity` is the buffer's size in bytes. An empty page writes nothing. */
STI_CAPI_API int32_t sti_capi_file_decode_page(const StiCapiFile* file, uint32_t index, uint8_t* indices,
                                               uint64_t capacity, StiCapiError** error);

/* Decodes the main picture of an indexed file (the first page with a size,
 * or the uncompressed picture) into pictureWidth x pictureHeight indices. */
STI_CAPI_API int32_t sti_capi_file_decode_picture(const StiCapiFile* file, uint8_t* indices, uint64_t capacity,
                                                  StiCapiError** error);

/* Decodes a 16-bit RGB file into width x height x (red, green, blue). */
STI_CAPI_API int32_t sti_capi_file_decode_rgb(const StiCapiFile* file, uint8_t* rgb, uint64_t capacity,
                                              StiCapiError** error);

/* ---- Writing a file -------------------------------------------------------- */

/* Encodes width x height indices (rows top to bottom; `count` must be
 * width x height) as the run-length stream files store: maximal runs of
 * index 0 and of other indices, at most 127 pixels each, every row closed. */
STI_CAPI_API int32_t sti_capi_encode_page(const uint8_t* indices, uint64_t count, uint16_t width, uint16_t height,
                                          StiCapiBytes** stream, StiCapiError** error);

/* An indexed ETRLE file being put together: the palette and the header's
 * size first, then the pages in table order, then sti_capi_writer_write. */
typedef struct StiCapiWriter StiCapiWriter;

/* `palette` is 256 x (red, green, blue) (`paletteSize` 768); the header's
 * width and height are not 0. */
STI_CAPI_API int32_t sti_capi_writer_new(const uint8_t* palette, uint64_t paletteSize, uint16_t headerWidth,
                                         uint16_t headerHeight, StiCapiWriter** writer, StiCapiError** error);

STI_CAPI_API void sti_capi_writer_free(StiCapiWriter* writer);

/* Appends a page of width x height indices (`count` of them), encoded as
 * sti_capi_encode_page does, with its table fields. */
STI_CAPI_API int32_t sti_capi_writer_add_page(StiCapiWriter* writer, uint16_t width, uint16_t height,
                                              uint16_t preserved1, uint16_t preserved2, const uint8_t* indices,
                                              uint64_t count, StiCapiError** error);

/* Appends a page whose stream is stored as given (a page carried over
 * from an opened file byte for byte); `stream` may be null for length 0. */
STI_CAPI_API int32_t sti_capi_writer_add_stream(StiCapiWriter* writer, uint16_t width, uint16_t height,
                                                uint16_t preserved1, uint16_t preserved2, const uint8_t* stream,
                                                uint64_t length, StiCapiError** error);

/* The application data block (replaces any given before). */
STI_CAPI_API int32_t sti_capi_writer_set_app_data(StiCapiWriter* writer, const uint8_t* data, uint64_t size,
                                                  StiCapiError** error);

/* Keeps the header bytes no reader interprets (and the flag bits outside
 * the pixel form) from `header`, the first bytes of an opened indexed
 * file, so that a rebuilt file has them again. */
STI_CAPI_API int32_t sti_capi_writer_keep_header(StiCapiWriter* writer, const uint8_t* header, uint64_t size,
                                                 StiCapiError** error);

/* The whole file: the streams back to back in table order. Refuses a
 * writer without pages and a file past 32-bit sizes. The writer stays as
 * it was and may write again. */
STI_CAPI_API int32_t sti_capi_writer_write(const StiCapiWriter* writer, StiCapiBytes** file, StiCapiError** error);

/* A whole 16-bit RGB file of width x height x (red, green, blue) bytes
 * (`rgbSize` of them), each colour rounded to its nearest 5-6-5 value. The
 * application data block may be null for size 0; `keptHeader` (the first
 * bytes of an opened 16-bit file, or null) gives the header bytes no
 * reader interprets, else those real files have. */
STI_CAPI_API int32_t sti_capi_write_rgb16(uint16_t width, uint16_t height, const uint8_t* rgb, uint64_t rgbSize,
                                          const uint8_t* appData, uint64_t appDataSize, const uint8_t* keptHeader,
                                          uint64_t keptHeaderSize, StiCapiBytes** file, StiCapiError** error);

/* ---- Palettes ------------------------------------------------------------ */

/* Pixels are 4 bytes each: red, green, blue, alpha. A pixel whose alpha is
 * below 128 is transparent (index 0); every other pixel is opaque and
 * takes an entry 1..255, never 0. The palette library takes pictures of
 * up to 30000 x 30000 pixels. */

/* How sti_capi_palette_make made the palette. */
#define STI_CAPI_PALETTE_EXACT 1u      /* the picture's own colours, at most 255 */
#define STI_CAPI_PALETTE_MEDIAN_CUT 2u /* a median cut of its colours */
#define STI_CAPI_PALETTE_REFINED 3u    /* a median cut or merge, then refined */

/* Makes a palette for the opaque pixels of `pixelCount` RGBA pixels into
 * `palette` (`paletteSize` 768): exactly their colours when they are at
 * most 255, else the median cut refined on their colours. Entry 0 is
 * black. *maker (may be null) says which. */
STI_CAPI_API int32_t sti_capi_palette_make(const uint8_t* rgba, uint64_t pixelCount, uint8_t* palette,
                                           uint64_t paletteSize, uint32_t* maker, StiCapiError** error);

/* What sti_capi_palette_map did with the pixels that had or show
 * transparency. */
typedef struct StiCapiMapCounts {
    uint64_t unchanged;       /* pixels that kept their old index, transparent ones included */
    uint64_t madeOpaque;      /* opaque pixels whose old index was 0 */
    uint64_t entryZeroOpaque; /* other opaque pixels of entry 0's colour */
} StiCapiMapCounts;

/* Maps `pixelCount` RGBA pixels to indices over `palette`: transparent ->
 * 0; else the pixel's old index when `oldIndices` (`pixelCount` bytes, or
 * null) has one whose entry 1..255 still has its colour; else the lowest
 * entry 1..255 of exactly its colour; else the nearest entry 1..255.
 * `counts` may be null. */
STI_CAPI_API int32_t sti_capi_palette_map(const uint8_t* rgba, uint64_t pixelCount, const uint8_t* palette,
                                          uint64_t paletteSize, const uint8_t* oldIndices, uint8_t* indices,
                                          uint64_t capacity, StiCapiMapCounts* counts, StiCapiError** error);

#ifdef __cplusplus
}
#endif

#endif
