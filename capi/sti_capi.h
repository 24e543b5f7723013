/* sti_capi.h - the C interface to the STI codec, the palette library, the
 * sprite layer and the converter's commands, for front ends written in other languages (Python
 * through ctypes, the browser through WebAssembly). Built as a shared
 * library: libsti_capi.so natively, sti_capi.dll for Windows.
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
 *   NUL-terminated) says why. Release it with sti_capi_error_free. A
 *   call that hands out a handle sets it to null first, so a failure
 *   leaves null there.
 * - Calls that cannot fail return their value directly: the version
 *   number, an error's message, a block's bytes and size, and the free
 *   calls (which take null and do nothing).
 * - Memory the library hands out is freed only by the library's own free
 *   calls (sti_capi_bytes_free, sti_capi_file_free, ...), never by the
 *   caller's allocator: a Windows DLL's C runtime and the caller's must not
 *   free each other's memory. Pointers a handle hands out (a page's
 *   stream, the palette, a layer's name) stay valid until that handle is
 *   released or changed (a document's setters).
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
#define STI_CAPI_VERSION 2u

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

/* ---- Sprite documents ------------------------------------------------------ */

/* A file as an image editor holds it, with every rule the GIMP plug-ins
 * apply to open and save it (the sprite layer's; this is a thin mapping of
 * it). A document holds:
 * - A mode (STI_CAPI_MODE_...) and a canvas size. An opened sprite's canvas
 *   holds every page at its offsets and the offsets' origin, which two
 *   guides mark (one horizontal, one vertical). A save takes the origin on
 *   each axis from the only guide of that orientation, else from the fact
 *   sti-origin, else the canvas's top left corner.
 * - The layers in stack order, bottom first: page 0 of an opened sprite is
 *   layer 0. Each has a UTF-8 name, its top-left corner on the canvas, its
 *   size, its pixels (STI_CAPI_PIXELS_...) and its facts. An opened indexed
 *   page is a layer "Page N (replace)" of index and alpha pairs (index 0 at
 *   alpha 0, every other index at 255); an empty page a 1 x 1 transparent
 *   layer "Page N (empty)" whose fact sti-empty-page keeps its size; a
 *   16-bit file one RGB layer "Picture".
 * - The colour map of an indexed document: 3 bytes an entry; the file's 256
 *   at open. A save writes up to 255 entries from entry 1 on, behind a
 *   black entry 0 for transparency, and 256 entries as they are.
 * - Facts: named byte blocks for what an editor has no field for, the
 *   image's and each layer's (a GIMP front end keeps each as a persistent
 *   parasite of its name): sti-form ("indexed" or "rgb565"), sti-origin
 *   ("X Y"), sti-header-size ("W H"), sti-header (the 64 header bytes),
 *   sti-header-follows, sti-app-data, sti-app-pages, sti-app-records, and
 *   per layer sti-app-record and sti-empty-page. A fact of another name is
 *   carried and ignored.
 * - For the 16-bit form, the picture a save writes: the canvas as one RGB
 *   picture, composed by the editor.
 * Transparency comes only from alpha: below 128 is transparent, a layer
 * without alpha is opaque. An opaque pixel of entry 0 (kept for
 * transparency) in a 256-entry colour map takes the lowest other entry of
 * entry 0's colour; when there is none the save is refused, naming the
 * layer, the pixel and its colour. */

typedef struct StiCapiDocument StiCapiDocument;

#define STI_CAPI_MODE_INDEXED 0u
#define STI_CAPI_MODE_RGB 1u
#define STI_CAPI_MODE_GRAY 2u

/* A layer's pixels, rows top to bottom, no padding. */
#define STI_CAPI_PIXELS_NONE 0u          /* none: the layer counts for its name and facts */
#define STI_CAPI_PIXELS_INDEXED 1u       /* 1 byte a pixel, a colour-map index, opaque */
#define STI_CAPI_PIXELS_INDEXED_ALPHA 2u /* 2 bytes a pixel: index, then alpha */
#define STI_CAPI_PIXELS_RGB 3u           /* 3 bytes a pixel: red, green, blue, opaque */

#define STI_CAPI_GUIDE_HORIZONTAL 0u /* a line across: its position is a row */
#define STI_CAPI_GUIDE_VERTICAL 1u   /* a line down: its position is a column */

/* The owner of the image's own facts, where a call takes a layer index. */
#define STI_CAPI_IMAGE (-1)

typedef struct StiCapiDocumentInfo {
    uint32_t mode;         /* STI_CAPI_MODE_... */
    uint32_t width;        /* the canvas */
    uint32_t height;
    uint32_t layerCount;
    uint32_t guideCount;
    uint32_t colourCount;  /* the colour map's entries */
    uint32_t factCount;    /* the image's */
    uint32_t warningCount; /* what the open had to say */
    uint64_t pictureSize;  /* bytes of the 16-bit form's picture */
} StiCapiDocumentInfo;

typedef struct StiCapiLayerInfo {
    int32_t x;          /* the top-left corner on the canvas */
    int32_t y;
    uint32_t width;
    uint32_t height;
    uint32_t form;      /* STI_CAPI_PIXELS_... */
    uint32_t isGroup;   /* 1 for a layer group, which a save refuses */
    uint32_t factCount; /* the layer's (ignored when a layer is given) */
} StiCapiLayerInfo;

typedef struct StiCapiGuide {
    uint32_t orientation; /* STI_CAPI_GUIDE_... */
    int32_t position;     /* from the canvas's top or left edge */
} StiCapiGuide;

/* Opens the `size` bytes of a whole file; `fileName` (UTF-8, may be null)
 * is how messages name it. Refuses a damaged file with the codec's message
 * ("Page 1: STI ETRLE row is wider than its sub-image."), a page or a
 * whole sprite larger than a front end is asked to hold, "Out of memory.". */
STI_CAPI_API int32_t sti_capi_document_open(const uint8_t* data, uint64_t size, const char* fileName,
                                            StiCapiDocument** document, StiCapiError** error);

/* The preview of an open dialog: the first page with a size alone at 0, 0
 * on a canvas of its size (a 1 x 1 transparent "Page 0 (empty)" when there
 * is none), or a 16-bit file's picture; *fullWidth and *fullHeight get the
 * canvas size sti_capi_document_open gives. */
STI_CAPI_API int32_t sti_capi_document_open_thumbnail(const uint8_t* data, uint64_t size,
                                                      StiCapiDocument** thumbnail, uint32_t* fullWidth,
                                                      uint32_t* fullHeight, StiCapiError** error);

/* An empty indexed document of canvas 0 x 0, to be built up and saved. */
STI_CAPI_API int32_t sti_capi_document_new(StiCapiDocument** document, StiCapiError** error);

STI_CAPI_API void sti_capi_document_free(StiCapiDocument* document);

STI_CAPI_API int32_t sti_capi_document_info(const StiCapiDocument* document, StiCapiDocumentInfo* info,
                                            StiCapiError** error);

STI_CAPI_API int32_t sti_capi_document_set_canvas(StiCapiDocument* document, uint32_t mode, uint32_t width,
                                                  uint32_t height, StiCapiError** error);

STI_CAPI_API int32_t sti_capi_document_guide(const StiCapiDocument* document, uint32_t index, StiCapiGuide* guide,
                                             StiCapiError** error);

/* Replaces every guide with `count` given (`guides` may be null for 0). */
STI_CAPI_API int32_t sti_capi_document_set_guides(StiCapiDocument* document, const StiCapiGuide* guides,
                                                  uint32_t count, StiCapiError** error);

/* The colour map, 3 bytes an entry (*colours never null, *size may be 0). */
STI_CAPI_API int32_t sti_capi_document_colormap(const StiCapiDocument* document, const uint8_t** colours,
                                                uint64_t* size, StiCapiError** error);

/* `size` is a multiple of 3 (may be 0, with null `colours`). */
STI_CAPI_API int32_t sti_capi_document_set_colormap(StiCapiDocument* document, const uint8_t* colours,
                                                    uint64_t size, StiCapiError** error);

/* The 16-bit form's picture, width x height x (red, green, blue). */
STI_CAPI_API int32_t sti_capi_document_picture(const StiCapiDocument* document, const uint8_t** rgb,
                                               uint64_t* size, StiCapiError** error);

STI_CAPI_API int32_t sti_capi_document_set_picture(StiCapiDocument* document, const uint8_t* rgb, uint64_t size,
                                                   StiCapiError** error);

/* Line `index` of what the open had to say (UTF-8). */
STI_CAPI_API int32_t sti_capi_document_warning(const StiCapiDocument* document, uint32_t index,
                                               const char** text, StiCapiError** error);

/* ---- The layers, bottom first ---- */

STI_CAPI_API int32_t sti_capi_document_layer(const StiCapiDocument* document, uint32_t index,
                                             StiCapiLayerInfo* info, StiCapiError** error);

STI_CAPI_API int32_t sti_capi_document_layer_name(const StiCapiDocument* document, uint32_t index,
                                                  const char** name, StiCapiError** error);

/* width x height pixels of the layer's form (*pixels never null). */
STI_CAPI_API int32_t sti_capi_document_layer_pixels(const StiCapiDocument* document, uint32_t index,
                                                    const uint8_t** pixels, uint64_t* size, StiCapiError** error);

/* Inserts a layer at `position` (0 the bottom, the layer count the top)
 * with no facts: `info` gives its place, size, form and whether it is a
 * group; `pixels` holds `size` = width x height x the form's bytes. */
STI_CAPI_API int32_t sti_capi_document_insert_layer(StiCapiDocument* document, uint32_t position,
                                                    const StiCapiLayerInfo* info, const char* name,
                                                    const uint8_t* pixels, uint64_t size, StiCapiError** error);

/* Replaces everything of layer `index` but its facts, as insert gives it. */
STI_CAPI_API int32_t sti_capi_document_set_layer(StiCapiDocument* document, uint32_t index,
                                                 const StiCapiLayerInfo* info, const char* name,
                                                 const uint8_t* pixels, uint64_t size, StiCapiError** error);

STI_CAPI_API int32_t sti_capi_document_remove_layer(StiCapiDocument* document, uint32_t index,
                                                    StiCapiError** error);

/* Moves layer `from`, with its facts, so that it becomes layer `to`. */
STI_CAPI_API int32_t sti_capi_document_move_layer(StiCapiDocument* document, uint32_t from, uint32_t to,
                                                  StiCapiError** error);

/* ---- Facts of the image (layer STI_CAPI_IMAGE) or of a layer ---- */

STI_CAPI_API int32_t sti_capi_document_fact(const StiCapiDocument* document, int32_t layer, uint32_t index,
                                            const char** name, const uint8_t** bytes, uint64_t* size,
                                            StiCapiError** error);

/* *found is 1 with the fact's bytes, or 0 when there is no fact `name`. */
STI_CAPI_API int32_t sti_capi_document_find_fact(const StiCapiDocument* document, int32_t layer, const char* name,
                                                 const uint8_t** bytes, uint64_t* size, int32_t* found,
                                                 StiCapiError** error);

/* Replaces the fact `name`, or adds it after the others. */
STI_CAPI_API int32_t sti_capi_document_set_fact(StiCapiDocument* document, int32_t layer, const char* name,
                                                const uint8_t* bytes, uint64_t size, StiCapiError** error);

/* Removes the fact `name` when there is one. */
STI_CAPI_API int32_t sti_capi_document_remove_fact(StiCapiDocument* document, int32_t layer, const char* name,
                                                   StiCapiError** error);

/* ---- Saving ---- */

/* *answer is 1 when the document is saved as a 16-bit picture (its fact
 * sti-form is "rgb565"), whatever its mode, so that a front end composes
 * the picture; 0 when it is saved as a sprite of its layers. */
STI_CAPI_API int32_t sti_capi_document_saves_as_16bit(const StiCapiDocument* document, int32_t* answer,
                                                      StiCapiError** error);

/* Succeeds when nothing about the document stops a save, judged without its
 * pixels (mode, colour map, the layers' number, kinds, sizes and offsets, the
 * 16-bit canvas, the kept application data); fails with the reason. */
STI_CAPI_API int32_t sti_capi_document_check_save(const StiCapiDocument* document, StiCapiError** error);

/* A saved file: its bytes and the lines to show the user once it is written
 * (one for each thing the save left out or filled in). */
typedef struct StiCapiSaved StiCapiSaved;

/* The file's bytes: a sprite of every layer at its offsets from the origin,
 * or the 16-bit picture, with what the facts kept. Refuses what
 * sti_capi_document_check_save refuses, a pixel that cannot be written,
 * what the codec refuses, "Out of memory.". */
STI_CAPI_API int32_t sti_capi_document_save(const StiCapiDocument* document, StiCapiSaved** saved,
                                            StiCapiError** error);

STI_CAPI_API void sti_capi_saved_free(StiCapiSaved* saved);

STI_CAPI_API int32_t sti_capi_saved_file(const StiCapiSaved* saved, const uint8_t** data, uint64_t* size,
                                         StiCapiError** error);

STI_CAPI_API int32_t sti_capi_saved_warning_count(const StiCapiSaved* saved, uint32_t* count, StiCapiError** error);

STI_CAPI_API int32_t sti_capi_saved_warning(const StiCapiSaved* saved, uint32_t index, const char** text,
                                            StiCapiError** error);

/* What a front end tells the user when its editor refuses to keep the fact
 * `name` (of layer `layer` for a layer's fact) of an opened document: the
 * part of the file the fact holds. The text is UTF-8, without a NUL. */
STI_CAPI_API int32_t sti_capi_fact_not_kept_message(const char* name, uint32_t layer, StiCapiBytes** text,
                                                    StiCapiError** error);

/* ---- The converter's commands, in memory ---------------------------------- */

/* What the converter sticonv computes for its commands info, export,
 * export --recursive, sheet and gif, made from a file's bytes in memory,
 * for a front end that shows and writes the results itself (the browser
 * page). sticonv runs the same code with its disk writing around it, so
 * the results are its results.
 *
 * - `name` (UTF-8, not null) is the file's name as sticonv would be given
 *   it on its command line ("RADIO.STI", "Interface/RADIO.STI"): texts and
 *   messages name the file by it exactly as sticonv names that path.
 * - A failure's message is the line sticonv prints on standard error for
 *   it, without its "sticonv: " prefix and the newline: sticonv prints
 *   "sticonv: " + message + "\n" and exits with code 1 (3 when memory ran
 *   out). An argument sticonv's command line would refuse (a columns count
 *   of 70000) fails with a message of this interface instead.
 * - Notes are the remarks sticonv prints on standard error after a
 *   success, each as "sticonv: " + note + "\n"; they come back as that
 *   note, UTF-8, without prefix and newline.
 * - Pictures are decoded only when asked for (sti_capi_export_picture,
 *   sti_capi_gif_frame_picture), so that a file of thousands of pages
 *   holds one page's pixels at a time. Decoding a page can still fail (a
 *   stream that does not decode, a page past sticonv's size limit), with
 *   sticonv's message; sticonv then fails as a whole and writes nothing,
 *   and so should a front end. */

/* The limits sticonv applies, so that a front end can state them. */
typedef struct StiCapiLimits {
    uint64_t fileSize;       /* the largest STI file read: 8590983982 bytes (every part at its largest) */
    uint64_t pagePixels;     /* the most pixels of one page converted: 2^28 (16384 x 16384) */
    uint32_t pageSide;       /* the widest and tallest page: 65535 */
    uint32_t canvasSide;     /* gif and sheet: the widest and tallest picture made, 30000 */
    uint64_t shownPixels;    /* gif and sheet: the most pixels of all shown pages together, 2^32 */
    uint64_t sheetPixels;    /* sheet: the most pixels of the sheet, 2^28 */
    uint32_t maxDelayMs;     /* gif: the longest frame delay, 655350 ms */
    uint32_t maxColumns;     /* sheet: the most columns, 65535 */
    uint32_t maxPageNumber;  /* gif: the highest page number of a range, 65534 */
} StiCapiLimits;

STI_CAPI_API int32_t sti_capi_limits(StiCapiLimits* limits, StiCapiError** error);

/* Succeeds when sticonv reads a file of `size` bytes; else fails with its
 * refusal, "NAME: file is larger than 8590983982 bytes". Every entry below
 * makes the same check, so a front end may call this one before it reads
 * a large file at all. */
STI_CAPI_API int32_t sti_capi_check_file_size(const char* name, uint64_t size, StiCapiError** error);

/* ---- info ---- */

/* What sticonv info printed: text, and the failure that may follow it. */
typedef struct StiCapiInfo StiCapiInfo;

/* Runs "sticonv info NAME" (`json` 0) or "sticonv info --json NAME" (`json`
 * 1) on the `size` bytes of a file.
 * - When sticonv prints nothing on standard output and fails (a file past
 *   the size limit, not an STI file, a header or table cut short), the call
 *   fails with sticonv's message ("NAME: ...", the codec's words) and hands
 *   out no handle.
 * - Otherwise the call succeeds: sti_capi_info_text gives the exact bytes
 *   sticonv prints on standard output (lines ending in "\n"), and
 *   sti_capi_info_failure the message of the failure sticonv reports after
 *   them, or "" when sticonv succeeds (exit code 0). Only a file cut short
 *   after its table fails after its text: the text then tells what the
 *   file holds and the failure is the codec's message ("NAME: ..."). */
STI_CAPI_API int32_t sti_capi_info_make(const uint8_t* data, uint64_t size, const char* name, uint32_t json,
                                        StiCapiInfo** info, StiCapiError** error);

STI_CAPI_API void sti_capi_info_free(StiCapiInfo* info);

/* The text printed on standard output, UTF-8 (a name that is not UTF-8
 * stays as given in the text form; the JSON form replaces its bad bytes
 * with U+FFFD, as sticonv does); NUL-terminated, *size without the NUL. */
STI_CAPI_API int32_t sti_capi_info_text(const StiCapiInfo* info, const char** text, uint64_t* size,
                                        StiCapiError** error);

/* The failure's message after the text, or "" for none. */
STI_CAPI_API int32_t sti_capi_info_failure(const StiCapiInfo* info, const char** message, StiCapiError** error);

/* ---- Pictures: a page, a sheet, a frame ---- */

/* A picture for the front end to encode, with the command's notes. */
typedef struct StiCapiPicture StiCapiPicture;

/* 1 byte a pixel: an index into the picture's 256-entry palette. Index 0
 * is transparent, every other index opaque. sticonv writes it as an 8-bit
 * indexed PNG whose PLTE is the 256 entries in order and whose tRNS is one
 * entry, 0 (index 0 fully transparent); as a GIF frame with transparent
 * index 0. */
#define STI_CAPI_PICTURE_INDEXED 1u
/* 3 bytes a pixel: red, green, blue, opaque (a 16-bit file's picture, each
 * 5-6-5 colour spread to 8 bits as the codec does). sticonv writes it as a
 * 24-bit RGB PNG without tRNS. */
#define STI_CAPI_PICTURE_RGB 2u

typedef struct StiCapiPictureInfo {
    uint32_t format;           /* STI_CAPI_PICTURE_... */
    uint32_t width;            /* never 0 */
    uint32_t height;
    int32_t transparentIndex;  /* 0 for an indexed picture, -1 for RGB */
    uint32_t noteCount;        /* the command's notes (a sheet's), else 0 */
} StiCapiPictureInfo;

STI_CAPI_API void sti_capi_picture_free(StiCapiPicture* picture);

STI_CAPI_API int32_t sti_capi_picture_info(const StiCapiPicture* picture, StiCapiPictureInfo* info,
                                           StiCapiError** error);

/* width x height pixels of the picture's format, rows top to bottom, no
 * padding (*pixels never null). */
STI_CAPI_API int32_t sti_capi_picture_pixels(const StiCapiPicture* picture, const uint8_t** pixels,
                                             uint64_t* size, StiCapiError** error);

/* The palette, 256 x (red, green, blue), *size 768; an RGB picture has
 * none (*size 0, *palette not null). */
STI_CAPI_API int32_t sti_capi_picture_palette(const StiCapiPicture* picture, const uint8_t** palette,
                                              uint64_t* size, StiCapiError** error);

/* Note `index` of the command that made the picture (UTF-8, NUL-terminated). */
STI_CAPI_API int32_t sti_capi_picture_note(const StiCapiPicture* picture, uint32_t index, const char** text,
                                           StiCapiError** error);

/* ---- export ---- */

/* The files "sticonv export NAME DIR" writes into DIR, in the order it
 * writes them (and renames them into place): page-NNNNN.png for every page
 * with a size, in table order (NNNNN the page's table index in 5
 * digits), then appdata.bin when the file's application data is not kept
 * per page in the manifest, then sti.json last. */
typedef struct StiCapiExport StiCapiExport;

#define STI_CAPI_OUTPUT_BYTES 1u   /* a file of bytes given whole: sti.json, appdata.bin */
#define STI_CAPI_OUTPUT_PICTURE 2u /* a page's PNG: the picture to encode */

typedef struct StiCapiOutputInfo {
    uint32_t kind;    /* STI_CAPI_OUTPUT_... */
    int32_t page;     /* the table index of the page a picture shows; -1 for bytes */
    int32_t sameAs;   /* an earlier output whose page has this one's stream and size (a
                         font's repeated glyph): sticonv writes a copy of that PNG's bytes.
                         -1 when none. The picture is the same either way. */
    uint32_t format;  /* a picture's STI_CAPI_PICTURE_..., 0 for bytes */
    uint32_t width;   /* a picture's size, 0 for bytes */
    uint32_t height;
    uint64_t size;    /* the bytes' size, 0 for a picture */
} StiCapiOutputInfo;

/* Reads the `size` bytes of a file as "sticonv export NAME DIR" does before
 * it writes anything: refuses what sticonv refuses there with its message
 * (a file past the size limit, one the codec refuses or that is cut
 * short); otherwise lists the outputs, with sti.json and appdata.bin made.
 * The pages are decoded by sti_capi_export_picture. */
STI_CAPI_API int32_t sti_capi_export_make(const uint8_t* data, uint64_t size, const char* name,
                                          StiCapiExport** exported, StiCapiError** error);

STI_CAPI_API void sti_capi_export_free(StiCapiExport* exported);

STI_CAPI_API int32_t sti_capi_export_count(const StiCapiExport* exported, uint32_t* count, StiCapiError** error);

/* Output `index`: its information and its file name in DIR ("page-00003.png",
 * "appdata.bin", "sti.json"; valid while the export is). */
STI_CAPI_API int32_t sti_capi_export_output(const StiCapiExport* exported, uint32_t index,
                                            StiCapiOutputInfo* info, const char** fileName, StiCapiError** error);

/* A bytes output's bytes, exactly as sticonv writes the file (*data never
 * null); fails for a picture. */
STI_CAPI_API int32_t sti_capi_export_bytes(const StiCapiExport* exported, uint32_t index, const uint8_t** data,
                                           uint64_t* size, StiCapiError** error);

/* A picture output's page, decoded: indexed with the file's palette, or
 * RGB for a 16-bit file. Fails for a bytes output, and where sticonv's
 * export fails on the page, with its message ("NAME: page 3: ..."). */
STI_CAPI_API int32_t sti_capi_export_picture(const StiCapiExport* exported, uint32_t index,
                                             StiCapiPicture** picture, StiCapiError** error);

/* ---- export --recursive: where each file of a tree goes ---- */

/* The plan of "sticonv export --recursive ROOT OUTDIR" for a tree given as
 * the relative paths of its files: which files it exports, in its order,
 * and the folder each one's export takes, or the refusal that stops the
 * whole command before anything is written. */
typedef struct StiCapiTree StiCapiTree;

/* `paths` holds `count` paths (UTF-8) of the files in the folder ROOT,
 * relative to it, '/' between the parts ("RADIO.STI", "Interface/A.sti"):
 * no empty part, no "." or "..", no leading '/', no file that is also a
 * folder of another path; a path given twice counts once. `root` and
 * `outDir` (UTF-8, not null; may be "") are how messages name the two
 * folders, as sticonv names the folders it is given. The files whose
 * names end in ".sti" in any case are the inputs, in sticonv's order: a
 * folder's own files by name (byte order), then its folders' by name, depth
 * first. Input k's name is ROOT/PATH, its output OUTDIR/PLACE/STEM (STEM
 * its name without the extension).
 * Fails with sticonv's refusal when sticonv refuses the command as a whole:
 * no STI file at all ("ROOT: no STI file in this folder or its subfolders
 * ..."), two files of one output, outputs that differ only in case, an
 * output inside another (sticonv exits 2 for the last three). A file whose
 * own name cannot name a folder ("...sti") fails alone: its input has a
 * failure and the others go on, as in sticonv. */
STI_CAPI_API int32_t sti_capi_tree_make(const char* root, const char* outDir, const char* const* paths,
                                        uint32_t count, StiCapiTree** tree, StiCapiError** error);

STI_CAPI_API void sti_capi_tree_free(StiCapiTree* tree);

STI_CAPI_API int32_t sti_capi_tree_count(const StiCapiTree* tree, uint32_t* count, StiCapiError** error);

/* Input `index` of the plan (strings valid while the tree is):
 * *path      the index in `paths` of its file;
 * *name      its name as sticonv names it, ROOT/PATH (what to give the
 *            other entries as `name`);
 * *folder    its output folder relative to OUTDIR, '/' between the parts
 *            ("Interface/A"): where its export's files go;
 * *output    the same as sticonv names it, OUTDIR/PLACE/STEM;
 * *failure   "" or, for a file that fails alone, sticonv's message. */
STI_CAPI_API int32_t sti_capi_tree_input(const StiCapiTree* tree, uint32_t index, uint32_t* path,
                                         const char** name, const char** folder, const char** output,
                                         const char** failure, StiCapiError** error);

/* ---- sheet ---- */

/* "sticonv sheet NAME OUT.png [--columns N]": the pages with a size side by
 * side, left to right and top to bottom, each at (1, 1) in a cell of the
 * widest and tallest page's size plus a pixel on every side, the rest
 * index 0; one indexed picture with the file's palette. `columns` 0 is
 * sticonv without --columns (the smallest square that holds the pages),
 * 1 to 65535 --columns N. Refuses what sticonv refuses, with its message
 * (a 16-bit file, no page with a size, a sheet past the limits, a page
 * that does not decode); the picture's notes are sticonv's ("NAME: 3 pages
 * to show, so 3 columns instead of --columns 5"). */
STI_CAPI_API int32_t sti_capi_sheet_make(const uint8_t* data, uint64_t size, const char* name, uint32_t columns,
                                         StiCapiPicture** sheet, StiCapiError** error);

/* ---- gif ---- */

/* The animation "sticonv gif NAME OUT.gif" writes: a canvas that holds
 * every shown page at its offsets, one 256-entry colour table (the file's
 * palette) with transparent index 0 and background index 0, a loop for
 * ever (NETSCAPE2.0, count 0), and a frame per shown page (the pages with
 * a size in the range, in table order), each cleared to the background
 * before the next (disposal 2), all with one delay. */
typedef struct StiCapiGif StiCapiGif;

/* sticonv's options: --delay MS (100 without it) and --pages A-B. */
typedef struct StiCapiGifOptions {
    uint32_t delayMs;     /* 0 to 655350 */
    uint32_t pagesGiven;  /* 0: every page (firstPage and lastPage not read); 1: --pages */
    uint32_t firstPage;   /* with pagesGiven: 0 to 65534, not after lastPage */
    uint32_t lastPage;    /* with pagesGiven: 0 to 65534; may lie past the last page */
} StiCapiGifOptions;

typedef struct StiCapiGifInfo {
    uint32_t width;            /* the canvas, 1 to 30000 each way */
    uint32_t height;
    uint32_t frameCount;       /* at least 1 */
    uint32_t delay;            /* every frame's, in hundredths of a second: delayMs / 10
                                  rounded half up, at least 2 */
    uint32_t loopCount;        /* 0: for ever */
    int32_t transparentIndex;  /* 0 */
    uint32_t background;       /* the background index: 0 */
    uint32_t disposal;         /* 2: restore to background */
    uint32_t noteCount;        /* sticonv's notes ("NAME: --pages 2-9 goes past the last page, ...") */
} StiCapiGifInfo;

typedef struct StiCapiFrameInfo {
    uint32_t page;    /* the table index of the page it shows */
    uint32_t x;       /* its place on the canvas: the page's offsets less the */
    uint32_t y;       /* smallest of all shown pages' */
    uint32_t width;   /* the page's size */
    uint32_t height;
    uint32_t delay;   /* hundredths of a second, as the info's */
} StiCapiFrameInfo;

/* Reads the file and lays out the frames; refuses what sticonv refuses
 * before it encodes a frame, with its message (a 16-bit file, a range that
 * starts past the last page, no page with a size in it, a canvas past the
 * limits). The frames' pixels are decoded by sti_capi_gif_frame_picture. */
STI_CAPI_API int32_t sti_capi_gif_make(const uint8_t* data, uint64_t size, const char* name,
                                       const StiCapiGifOptions* options, StiCapiGif** gif, StiCapiError** error);

STI_CAPI_API void sti_capi_gif_free(StiCapiGif* gif);

STI_CAPI_API int32_t sti_capi_gif_info(const StiCapiGif* gif, StiCapiGifInfo* info, StiCapiError** error);

/* The colour table, 256 x (red, green, blue), *size 768. */
STI_CAPI_API int32_t sti_capi_gif_palette(const StiCapiGif* gif, const uint8_t** palette, uint64_t* size,
                                          StiCapiError** error);

STI_CAPI_API int32_t sti_capi_gif_frame(const StiCapiGif* gif, uint32_t index, StiCapiFrameInfo* frame,
                                        StiCapiError** error);

/* Frame `index`'s page decoded: an indexed picture of the frame's size with
 * the colour table as its palette. Fails where sticonv's gif fails on the
 * page, with its message ("NAME: page 3: ..."). */
STI_CAPI_API int32_t sti_capi_gif_frame_picture(const StiCapiGif* gif, uint32_t index, StiCapiPicture** picture,
                                                StiCapiError** error);

/* Note `index` of sticonv's (UTF-8, NUL-terminated). */
STI_CAPI_API int32_t sti_capi_gif_note(const StiCapiGif* gif, uint32_t index, const char** text,
                                       StiCapiError** error);

/* ---- import: an exported folder back to a file ---- */

/* "sticonv import DIR OUT.sti" on a folder held in memory: the folder in
 * the layout "sticonv export" writes (or made or edited by hand), its
 * manifest sti.json read and checked as sticonv reads it, the PNG pages it
 * names given as the front end decoded them, and its application data
 * file. The result is the bytes sticonv writes for the same folder (the
 * kept header bytes, application data records following their pages,
 * 16-bit screens included) with sticonv's notes, or sticonv's failure.
 *
 * The front end edits a file through the folder entries below (replace,
 * add, remove and move pages, change a page's offsets): each changes the
 * folder's manifest and files as a user changes sti.json and the PNGs in
 * the folder, and the import then checks the edited folder as sticonv
 * checks a folder edited by hand. The front end holds no rule of the
 * manifest or the import: it never reads or writes sti.json itself.
 *
 * An import runs a page at a time (sti_capi_import_next), so that a front
 * end shows progress and can stop between pages; it asks for each file
 * the folder does not hold when it comes to read it, so that the front end
 * decodes one PNG at a time, in sticonv's order, and the first fault met
 * is the one sticonv reports. */

/* A PNG as the front end decoded it, given beside its samples, palette
 * and alpha, in the form sticonv's import reads every PNG of 8 bits a
 * sample or fewer:
 * - An indexed PNG (colour type 3): the samples are its width x height
 *   indices, one byte each (indices of 1, 2 or 4 bits each in a byte of
 *   its own, not scaled); the palette its PLTE entries as stored, 3 bytes
 *   each (1 to 256 entries); the alpha its tRNS entries as stored (none
 *   without a tRNS, at most one per PLTE entry). An index past the PLTE is
 *   given as it is: the import refuses it, naming the pixel.
 * - Any other PNG (colour types 0 grey, 2 RGB, 4 grey and alpha, 6 RGBA):
 *   the samples are width x height x (red, green, blue, alpha), 4 bytes a
 *   pixel; grey gives all three colours; samples of fewer than 8 bits are
 *   scaled to 8 (v x 255 / (2^depth - 1)); without an alpha channel alpha
 *   is 255, except that with a tRNS colour key (`keyed` 1) a pixel whose
 *   stored samples equal the key has alpha 0. No palette and no alpha are
 *   given (a PLTE of an RGB PNG plays no part).
 * The colour type and `keyed` are what the PNG says about transparency: a
 * PNG that says nothing (no alpha channel, no tRNS) is opaque everywhere,
 * except for index 0 of an indexed PNG on the file's palette, and its
 * pixels of entry 0's colour take another entry of that colour, with a
 * note. What sticonv refuses before it maps a pixel (a file that is not a
 * PNG or is damaged, 16-bit samples, a picture past the page limits) is
 * the front end's to refuse with sticonv's reason, through
 * sti_capi_import_refuse_file; a picture past the limits given here is
 * refused with sticonv's words too. */
typedef struct StiCapiPngInfo {
    uint32_t width;      /* 1 to 65535 each way, at most StiCapiLimits.pagePixels together */
    uint32_t height;
    uint32_t colourType; /* the PNG's IHDR colour type: 0, 2, 3, 4 or 6 */
    uint32_t keyed;      /* 1: a grey or RGB PNG with a tRNS colour key; else 0 */
} StiCapiPngInfo;

/* A folder in export's layout: its manifest and the files it holds. */
typedef struct StiCapiFolder StiCapiFolder;

/* Reads the `size` bytes of a folder's sti.json as "sticonv import DIR
 * OUT.sti" reads DIR/sti.json: refuses what sticonv refuses there with
 * its message ("DIR/sti.json: pages[3].x must be an integer from -32768
 * to 65535", "DIR/sti.json: file is larger than 67108864 bytes"). `dir`
 * (UTF-8, not null; may be "") is the folder as sticonv is given it
 * ("flame", "exports/Interface/RADIO"): messages and notes name the
 * folder's files by it. The folder holds none of the files its manifest
 * names yet: the import asks for them. */
STI_CAPI_API int32_t sti_capi_folder_open(const uint8_t* manifest, uint64_t size, const char* dir,
                                          StiCapiFolder** folder, StiCapiError** error);

/* The folder "sticonv export NAME DIR" writes for the `size` bytes of a
 * file, holding every file it writes: its sti.json, its appdata.bin, and
 * each page's PNG as the picture export writes (the file's palette in
 * order, index 0 transparent; RGB for a 16-bit file), so that a front end
 * opens a file, edits it through the entries below and imports it, as a
 * user exports, edits the folder and imports it. Refuses what sticonv's
 * export refuses before it writes anything, with its message; a page that
 * does not decode fails the import that reads it, with export's message
 * ("NAME: page 3: ..."). */
STI_CAPI_API int32_t sti_capi_folder_from_file(const uint8_t* data, uint64_t size, const char* name,
                                               const char* dir, StiCapiFolder** folder, StiCapiError** error);

STI_CAPI_API void sti_capi_folder_free(StiCapiFolder* folder);

typedef struct StiCapiFolderInfo {
    uint32_t form;        /* STI_CAPI_FORM_ETRLE (any indexed kind is written as ETRLE) or
                             STI_CAPI_FORM_RGB16, as the manifest's "kind" says */
    uint32_t width;       /* the header's size as the manifest gives it */
    uint32_t height;
    uint32_t pageCount;   /* the manifest's pages: 1 to 65535 in a folder sticonv imports */
    uint32_t pageRecords; /* 1: the application data is kept as one record per page, which
                             follows its page when pages are added, removed or moved */
    uint32_t heldFiles;   /* the files the folder holds (given or written by export) */
} StiCapiFolderInfo;

/* The folder's facts; *fileName is the name "sticonv import" gives the
 * file when it imports the folder into an output folder: the manifest's
 * "file", else DIR's last part and ".sti" (valid until the folder
 * changes). */
STI_CAPI_API int32_t sti_capi_folder_info(const StiCapiFolder* folder, StiCapiFolderInfo* info,
                                          const char** fileName, StiCapiError** error);

typedef struct StiCapiFolderPage {
    uint32_t width;     /* the size the manifest records (0 x 0 when it records none); a */
    uint32_t height;    /* page with a PNG takes the PNG's size when imported */
    int32_t x;          /* the offsets as the manifest gives them, -32768 to 32767 */
    int32_t y;
    uint32_t empty;     /* 1: no PNG ("png": null), an empty page */
    uint32_t held;      /* 1: the folder holds its PNG's picture, so an import does not ask */
    uint32_t hasRecord; /* 1: the page has its application data record ("appData") */
} StiCapiFolderPage;

/* Page `index` of the manifest; *png is its PNG's file name in the folder,
 * or "" for an empty page (valid until the folder changes). */
STI_CAPI_API int32_t sti_capi_folder_page(const StiCapiFolder* folder, uint32_t index, StiCapiFolderPage* page,
                                          const char** png, StiCapiError** error);

/* The folder's sti.json as it stands: the bytes given to
 * sti_capi_folder_open, or export's, until an edit; after one, the
 * manifest written again in export's layout with the edits made. A front
 * end that offers the edited folder (as a zip) writes these bytes as
 * sti.json. */
STI_CAPI_API int32_t sti_capi_folder_manifest(const StiCapiFolder* folder, const uint8_t** data, uint64_t* size,
                                              StiCapiError** error);

/* The edits. Each changes the folder as a user changes it by hand, and
 * none judges the result: the import does, as sticonv judges the folder
 * (a 16-bit file given a second page, a page moved past the 65535th, an
 * offset on a 16-bit picture are refused there with sticonv's message). A
 * page index past the manifest's pages, or a picture that is not as
 * StiCapiPngInfo says, fails the edit with a message of this interface
 * (a picture past the page limits with sticonv's words, "PNG of 70000 x
 * 2 pixels is larger than a page can be (65535 x 65535)"), and the
 * folder stays as it was. */

/* Page `page` takes the picture, as a PNG copied over the page's own in
 * the folder: the manifest is unchanged and the import maps the picture
 * under sticonv's rules, keeping the page's offsets and record (with a
 * note when its size changed). An empty page, or one whose PNG another
 * page names too, gets a PNG of its own: "page-NNNNN.png", NNNNN its
 * index in 5 digits, or the first number above that names no file of the
 * folder or its manifest. The folder keeps a copy of the picture. */
STI_CAPI_API int32_t sti_capi_folder_replace_page(StiCapiFolder* folder, uint32_t page, const StiCapiPngInfo* info,
                                                  const uint8_t* samples, uint64_t samplesSize,
                                                  const uint8_t* palette, uint64_t paletteSize, const uint8_t* alpha,
                                                  uint64_t alphaSize, StiCapiError** error);

/* A new page at `position` (0 first, the page count last) with the
 * picture as its PNG, named as above from its position, and offsets x
 * and y (-32768 to 32767), as a user adds a line {"png": NAME, "x": X,
 * "y": Y} to the manifest's pages. It has no application data record:
 * where the pages keep records, the import writes 16 zero bytes for it,
 * with sticonv's note. */
STI_CAPI_API int32_t sti_capi_folder_add_page(StiCapiFolder* folder, uint32_t position, int32_t x, int32_t y,
                                              const StiCapiPngInfo* info, const uint8_t* samples,
                                              uint64_t samplesSize, const uint8_t* palette, uint64_t paletteSize,
                                              const uint8_t* alpha, uint64_t alphaSize, StiCapiError** error);

/* Takes page `page` out of the manifest, with its record; its PNG stays in
 * the folder. Removing the last page leaves a manifest that the import
 * refuses, as sticonv does. */
STI_CAPI_API int32_t sti_capi_folder_remove_page(StiCapiFolder* folder, uint32_t page, StiCapiError** error);

/* Moves page `from`, with its PNG, size, offsets and record, so that it
 * becomes page `to`. */
STI_CAPI_API int32_t sti_capi_folder_move_page(StiCapiFolder* folder, uint32_t from, uint32_t to,
                                               StiCapiError** error);

/* Page `page`'s offsets become x and y, each -32768 to 32767. */
STI_CAPI_API int32_t sti_capi_folder_set_offsets(StiCapiFolder* folder, uint32_t page, int32_t x, int32_t y,
                                                 StiCapiError** error);

/* ---- import: running it ---- */

typedef struct StiCapiImport StiCapiImport;

/* What sti_capi_import_next did. */
#define STI_CAPI_IMPORT_BUILT 1u         /* a page is built: call again */
#define STI_CAPI_IMPORT_NEEDS_PICTURE 2u /* the next step reads the PNG *fileName names: give its picture */
#define STI_CAPI_IMPORT_NEEDS_BYTES 3u   /* the next step reads the application data file *fileName names */
#define STI_CAPI_IMPORT_DONE 4u          /* the file is made: sti_capi_import_file, sti_capi_import_note */

typedef struct StiCapiImportStep {
    uint32_t kind;      /* STI_CAPI_IMPORT_... */
    uint32_t pagesDone; /* the pages built so far: progress is pagesDone of pageCount */
    uint32_t pageCount; /* the manifest's pages */
    uint32_t noteCount; /* DONE: sticonv's notes, else 0 */
    uint64_t fileSize;  /* DONE: the file's bytes, else 0 */
} StiCapiImportStep;

/* Starts "sticonv import DIR OUT.sti [--nearest]" on the folder as it
 * stands: the import reads the folder's manifest again as sticonv reads
 * it and refuses what sticonv refuses, with its message (an edited folder
 * can be refused here). `output` (UTF-8, not null) is OUT.sti as sticonv
 * is given it: messages about the file made name it ("RADIO.STI: ..."). 
 * `nearest` 1 is --nearest: a colour that palette entries 1 to 255 do not
 * hold takes the nearest of them, with a note, instead of refusing the
 * page. The import holds what it needs of the folder, which may be
 * changed or released at once. */
STI_CAPI_API int32_t sti_capi_import_begin(const StiCapiFolder* folder, const char* output, uint32_t nearest,
                                           StiCapiImport** import, StiCapiError** error);

STI_CAPI_API void sti_capi_import_free(StiCapiImport* import);

/* Takes the import one step on: builds the next page from what the folder
 * holds (BUILT), or says which file the next step reads (NEEDS_PICTURE,
 * NEEDS_BYTES, *fileName its name in the folder, valid until the next
 * call; the same answer until it is given), or finishes the file (DONE,
 * and DONE again on every later call). A PNG that several pages name is
 * asked for once. Fails with sticonv's message where sticonv fails
 * ("DIR/page-00003.png: pixel at x 3, y 0 has colour (1, 2, 3), which
 * palette entries 1 to 255 do not hold; ..."); after a failure every call
 * on the import fails with the same message. *fileName is "" but for
 * NEEDS_PICTURE and NEEDS_BYTES. */
STI_CAPI_API int32_t sti_capi_import_next(StiCapiImport* import, StiCapiImportStep* step, const char** fileName,
                                          StiCapiError** error);

/* Gives the picture of the PNG the import needs (NEEDS_PICTURE; the
 * buffers as StiCapiPngInfo says) and builds the page from it, as
 * sti_capi_import_next builds one: fails with sticonv's message for what
 * sticonv refuses of its pixels. The import keeps nothing of the caller's
 * buffers. */
STI_CAPI_API int32_t sti_capi_import_give_picture(StiCapiImport* import, const StiCapiPngInfo* info,
                                                  const uint8_t* samples, uint64_t samplesSize,
                                                  const uint8_t* palette, uint64_t paletteSize,
                                                  const uint8_t* alpha, uint64_t alphaSize, StiCapiError** error);

/* Gives the bytes of the application data file the import needs
 * (NEEDS_BYTES; `data` may be null for size 0); refuses more than
 * 4294967295 bytes, as sticonv does. */
STI_CAPI_API int32_t sti_capi_import_give_bytes(StiCapiImport* import, const uint8_t* data, uint64_t size,
                                                StiCapiError** error);

/* The file the import needs cannot be had: always fails, and fails the
 * import, with the message sticonv gives when it cannot read that file
 * for `reason` (UTF-8, not null): "DIR/NAME: " + reason. The reason is
 * sticonv's own words: its PNG reader's ("not a PNG file", "damaged PNG:
 * ...", "PNG of 70000 x 2 pixels is larger than a page can be (65535 x
 * 65535)"), or "cannot open: No such file or directory" for a file the
 * folder lacks. */
STI_CAPI_API int32_t sti_capi_import_refuse_file(StiCapiImport* import, const char* reason, StiCapiError** error);

/* The file made, after DONE (*data never null). */
STI_CAPI_API int32_t sti_capi_import_file(const StiCapiImport* import, const uint8_t** data, uint64_t* size,
                                          StiCapiError** error);

/* Note `index` of sticonv's, after DONE (UTF-8, NUL-terminated): what
 * import decided that the user did not spell out ("DIR/page-00000.png: 3
 * partly transparent pixels taken as transparent (alpha below 128) or
 * opaque"), in sticonv's order. */
STI_CAPI_API int32_t sti_capi_import_note(const StiCapiImport* import, uint32_t index, const char** text,
                                          StiCapiError** error);

/* ---- import --recursive: which folders of a tree are imported, and where ---- */

/* The plan of "sticonv import --recursive ROOT OUTDIR" for a tree given
 * as the relative paths of its files, as sti_capi_tree_make takes them
 * (the same rules for `root`, `outDir` and `paths`): the exported
 * folders, in sticonv's order, each one's output, and the refusal that
 * stops the whole command before anything is written. An exported folder
 * is one that holds a file sti.json, ROOT itself included; the folders
 * inside it are not looked at. */
typedef struct StiCapiImportTree StiCapiImportTree;

/* Finds the exported folders; fails with sticonv's refusal for a tree
 * without any ("ROOT: no sti.json in this folder or its subfolders"). The
 * plan is complete once every folder's manifest is given
 * (sti_capi_import_tree_give_manifest), since each manifest names its
 * file. */
STI_CAPI_API int32_t sti_capi_import_tree_make(const char* root, const char* outDir, const char* const* paths,
                                               uint32_t count, StiCapiImportTree** tree, StiCapiError** error);

STI_CAPI_API void sti_capi_import_tree_free(StiCapiImportTree* tree);

STI_CAPI_API int32_t sti_capi_import_tree_count(const StiCapiImportTree* tree, uint32_t* count,
                                                StiCapiError** error);

/* Exported folder `index` (strings valid while the tree is):
 * *manifestPath  the index in `paths` of its sti.json;
 * *dir           the folder as sticonv names it, ROOT/PATH (what to give
 *                sti_capi_folder_open as `dir`);
 * *folder        its path relative to ROOT, '/' between the parts ("" for
 *                ROOT itself). */
STI_CAPI_API int32_t sti_capi_import_tree_folder(const StiCapiImportTree* tree, uint32_t index,
                                                 uint32_t* manifestPath, const char** dir, const char** folder,
                                                 StiCapiError** error);

/* Gives folder `index`'s sti.json (`data` may be null for size 0), read
 * as sticonv reads it for the plan. A manifest sticonv refuses does not
 * fail this call: that folder alone fails, with sticonv's message, and
 * its file takes the folder's name. Giving it again replaces it. */
STI_CAPI_API int32_t sti_capi_import_tree_give_manifest(StiCapiImportTree* tree, uint32_t index,
                                                        const uint8_t* data, uint64_t size, StiCapiError** error);

/* Once every folder's manifest is given: succeeds, or fails with
 * sticonv's refusal of the command as a whole (two folders of one output
 * file, outputs that differ only in case, an output inside another;
 * sticonv exits 2 for these). Fails with a message of this interface
 * while a manifest is missing. */
STI_CAPI_API int32_t sti_capi_import_tree_check(const StiCapiImportTree* tree, StiCapiError** error);

/* Folder `index`'s output, once its manifest is given (strings valid
 * while the tree is; a front end imports only after
 * sti_capi_import_tree_check succeeded):
 * *place    the file relative to OUTDIR, '/' between the parts
 *           ("Interface/RADIO.STI"): where its import's file goes;
 * *output   the same as sticonv names it, OUTDIR/PLACE (what to give
 *           sti_capi_import_begin as `output`);
 * *failure  "" or, for a folder whose manifest sticonv refuses, its
 *           message; sticonv goes on with the others. */
STI_CAPI_API int32_t sti_capi_import_tree_output(const StiCapiImportTree* tree, uint32_t index,
                                                 const char** place, const char** output, const char** failure,
                                                 StiCapiError** error);

/* ---- A new file from a picture ---- */

/* The file "stihost save IN.png OUT.sti" writes for a PNG of width x
 * height pixels (1 to 30000 each way) whose colours are `rgba`, 4 bytes a
 * pixel (`size` = 4 x width x height), as the host program reads a PNG:
 * grey gives all three colours, an indexed PNG its palette's colours,
 * alpha 255 where the PNG has no alpha, a tRNS giving alpha (its entries,
 * or 0 where a colour key matches), 16-bit samples by their high byte.
 * The module's save of a new picture, with the same palette library
 * calls: alpha below 128 is transparent (index 0); the palette is the
 * opaque pixels' own colours when they number at most 255, else their
 * median cut refined, entry 0 black; each opaque pixel takes the entry
 * that save gives it. One page of the picture's size at offsets 0, 0, no
 * application data. The arithmetic is the same on every build, the
 * WebAssembly one included, so the palette and indices are too. *maker
 * (may be null) says how the palette was made (STI_CAPI_PALETTE_...). */
STI_CAPI_API int32_t sti_capi_sti_from_picture(const uint8_t* rgba, uint64_t size, uint32_t width, uint32_t height,
                                               uint32_t* maker, StiCapiBytes** file, StiCapiError** error);

#ifdef __cplusplus
}
#endif

#endif
