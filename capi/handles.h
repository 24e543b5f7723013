// What the C interface's handles hold. The caller sees them only as
// opaque pointers; each is made by one entry and released by its own free
// call.
#ifndef CAPI_HANDLES_H
#define CAPI_HANDLES_H

#include <stdint.h>

#include <string>
#include <vector>

#include "capi/sti_capi.h"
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

namespace capi {

// What a handle hands out for an empty block: a valid pointer to nothing.
extern const uint8_t kNoBytes[1];

inline const uint8_t* BytesOf(const std::vector<uint8_t>& block) { return block.empty() ? kNoBytes : block.data(); }

// A new block owning `data` (from the C allocator, may be null for size
// 0), or null, with `data` freed, when the record cannot be had.
StiCapiBytes* WrapBytes(uint8_t* data, uint64_t size);

}  // namespace capi

#endif
