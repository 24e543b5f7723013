// What the C interface's handles hold. The caller sees them only as
// opaque pointers; each is made by one entry and released by its own free
// call.
#ifndef CAPI_HANDLES_H
#define CAPI_HANDLES_H

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capi/sti_capi.h"
#include "convert/export_outputs.h"
#include "convert/gif_frames.h"
#include "convert/import_run.h"
#include "convert/memory_store.h"
#include "convert/sti_manifest.h"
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

// A file an exported folder holds, which an import then reads without
// asking the front end. Made once, then shared by the folder and its
// imports.
struct CapiHeldFile {
    enum class Kind { kPicture, kFilePage, kBytes };
    Kind kind = Kind::kBytes;
    // kPicture: a picture the front end gave, copied.
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t colourType = 0;
    bool keyed = false;
    std::vector<uint8_t> samples;
    std::vector<uint8_t> palette;
    std::vector<uint8_t> alpha;
    // kFilePage: page `page` of the file the folder was exported from, as
    // export writes its PNG, decoded when an import reads it; `name` is the
    // file's name in export's messages.
    std::shared_ptr<const sticonv::ParsedSti> sti;
    uint32_t page = 0;
    std::string name;
    // kBytes: the file's bytes (the application data export writes).
    std::vector<uint8_t> bytes;
};

// A folder's files by name.
using CapiHeldFiles = std::map<std::string, std::shared_ptr<const CapiHeldFile>>;

// A folder in export's layout: made by sti_capi_folder_open or
// sti_capi_folder_from_file, changed by the folder edits.
struct StiCapiFolder {
    std::string dir;              // how messages name the folder
    sticonv::Manifest manifest;   // as read, then edited
    std::string manifestText;     // sti.json: the bytes read, or written again after an edit
    std::string fileName;         // the name import gives its file in an output folder
    CapiHeldFiles held;           // the files the folder holds
};

// An import being run, made by sti_capi_import_begin.
struct StiCapiImport {
    CapiHeldFiles held;                         // the folder's files when it began
    std::unique_ptr<sticonv::MemoryStore> store;  // the file, made as the pages are built
    std::unique_ptr<sticonv::ImportRun> run;      // the core's import, writing into `store`
    uint32_t neededKind = 0;  // what the last sti_capi_import_next said the import needs (STI_CAPI_IMPORT_...), or 0
    std::string needed;       // and the file's name
    bool outOfMemory = false;  // set when memory ran out inside a step, which may have left it half done
};

// One exported folder of a tree's plan.
struct CapiImportFolder {
    uint32_t manifestPath = 0;  // its sti.json's index in the caller's paths
    std::string dir;            // ROOT/PATH
    std::string folder;         // PATH, relative to ROOT
    std::string parent;         // the folder that holds it, relative to ROOT: its output's place
    bool given = false;         // its manifest was given; the rest is set then
    std::string place;          // PLACE/NAME, relative to OUTDIR
    std::string output;         // OUTDIR/PLACE/NAME
    std::string failure;        // "" or why its manifest cannot be read
};

// The plan of an import of a tree, made by sti_capi_import_tree_make;
// each folder's output is set when its manifest is given.
struct StiCapiImportTree {
    std::string outDir;
    std::vector<CapiImportFolder> folders;  // in sticonv's order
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
