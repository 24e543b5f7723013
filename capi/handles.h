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

// A parsed file: the codec's record, which owns copies of the file's
// parts, and its header as read (for the bytes no reader interprets).
struct StiCapiFile {
    StiImage image;
    uint8_t header[STI_HEADER_SIZE];
};

// One page a writer will store, with its own copy of the stream.
struct CapiWriterPage {
    uint16_t width;
    uint16_t height;
    uint16_t preserved1;
    uint16_t preserved2;
    std::vector<uint8_t> stream;
};

// An ETRLE file being put together, filled by the writer entries in the
// order the caller calls them.
struct StiCapiWriter {
    uint8_t palette[STI_PALETTE_SIZE];
    uint16_t headerWidth;
    uint16_t headerHeight;
    std::vector<CapiWriterPage> pages;  // in table order
    std::vector<uint8_t> appData;
    bool keepsHeader;                   // whether `kept` holds an opened file's set
    StiPreservedHeader kept;
};

// A sprite document and what its open had to say (nothing for a new one).
struct StiCapiDocument {
    sti_sprite::SpriteDocument document;
    std::vector<std::string> warnings;
};

// What a document's save gave.
struct StiCapiSaved {
    std::vector<uint8_t> file;
    std::vector<std::string> warnings;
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
