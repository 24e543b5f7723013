// What the C interface's handles hold. The caller sees them only as
// opaque pointers; each is made by one entry and released by its own free
// call.
#ifndef CAPI_HANDLES_H
#define CAPI_HANDLES_H

#include <stdint.h>

#include <string>
#include <vector>

#include "capi/sti_capi.h"
#include "convert/export_outputs.h"
#include "convert/gif_frames.h"
#include "convert/sti_source.h"
#include "sprite/sprite_document.h"
#include "sti/sti.h"

// A block of bytes from the C allocator (a written file or an encoded
// stream); data is never null, even for size 0.
struct StiCapiBytes {
    uint8_t* data;
    uint64_t size;
};

// A parsed file, filled once by sti_capi_file_open.
struct StiCapiFile {
    StiImage image;                   // the codec's record: copies of the file's parts
    uint8_t header[STI_HEADER_SIZE];  // the header as read, for the bytes no reader interprets
};

// One page a writer will store, with its own copy of the stream.
struct CapiWriterPage {
    uint16_t width;
    uint16_t height;
    uint16_t preserved1;
    uint16_t preserved2;
    std::vector<uint8_t> stream;
};

// An ETRLE file being put together by the writer entries.
struct StiCapiWriter {
    uint8_t palette[STI_PALETTE_SIZE];  // from sti_capi_writer_new
    uint16_t headerWidth;               // from sti_capi_writer_new, never 0
    uint16_t headerHeight;
    std::vector<CapiWriterPage> pages;  // appended by add_page and add_stream, in table order
    std::vector<uint8_t> appData;       // replaced by set_app_data
    bool keepsHeader;                   // set by keep_header: `kept` holds an opened file's set
    StiPreservedHeader kept;
};

// A sprite document: made by an open or sti_capi_document_new, changed by
// the document setters.
struct StiCapiDocument {
    sti_sprite::SpriteDocument document;
    std::vector<std::string> warnings;  // what the open had to say; none for a new document
};

// What a document's save gave, filled once by sti_capi_document_save.
struct StiCapiSaved {
    std::vector<uint8_t> file;
    std::vector<std::string> warnings;  // the lines to show the user once the file is written
};

// What "sticonv info" printed, filled once by sti_capi_info_make.
struct StiCapiInfo {
    std::string text;     // standard output's bytes
    std::string failure;  // the failure after them, "" for none
};

// A picture for the front end to encode, filled once by the entry that
// makes it.
struct StiCapiPicture {
    uint32_t format;                  // STI_CAPI_PICTURE_...
    uint32_t width;
    uint32_t height;
    std::vector<uint8_t> pixels;      // width x height x the format's bytes
    std::vector<uint8_t> palette;     // 768 bytes for an indexed picture, none for RGB
    std::vector<std::string> notes;   // the command's notes
};

// A file read for export, filled once by sti_capi_export_make; its pages
// are decoded from `sti` when asked for.
struct StiCapiExport {
    sticonv::ParsedSti sti;
    std::string name;                           // the file's name, for messages
    std::vector<sticonv::ExportOutput> outputs;  // in the order sticonv writes them
};

// One input of a tree's plan.
struct CapiTreeInput {
    uint32_t path;        // its index in the caller's paths
    std::string name;     // ROOT/PATH
    std::string folder;   // PLACE/STEM, relative to OUTDIR
    std::string output;   // OUTDIR/PLACE/STEM
    std::string failure;  // "" or why this file alone fails
};

// The plan of an export of a tree, filled once by sti_capi_tree_make.
struct StiCapiTree {
    std::vector<CapiTreeInput> inputs;  // in sticonv's order
};

// An animation laid out, filled once by sti_capi_gif_make; its frames are
// decoded from `sti` when asked for.
struct StiCapiGif {
    sticonv::ParsedSti sti;
    std::string name;  // the file's name, for messages
    sticonv::GifPlan plan;
    std::vector<std::string> notes;
};

namespace capi {

// What a handle hands out for an empty block: a valid pointer to nothing.
extern const uint8_t kNoBytes[1];

inline const uint8_t* BytesOf(const std::vector<uint8_t>& block) { return block.empty() ? kNoBytes : block.data(); }

// A new block owning `data` (from the C allocator, may be null for size
// 0), or null, with `data` freed, when the record cannot be had.
StiCapiBytes* WrapBytes(uint8_t* data, uint64_t size);

}  // namespace capi

#endif
