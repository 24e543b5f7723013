// The per-operation record kept in the host's data slot.
#ifndef PLUGIN_STATE_H
#define PLUGIN_STATE_H

#include <stdint.h>

#include "../sti/sti.h"

// Every owned buffer is null or a C-allocator block released by
// ReleaseState; handlers never free them.
struct State {
    char tag[4];                 // "STPL" while the record is live
    int32_t width;               // page read (ReadStart) or document written (WriteStart)
    int32_t height;              // likewise
    uint8_t* indices;            // width x height palette indices (ReadStart, WriteStart)
    uint8_t* mask;               // width x height opacity, 0 = transparent (ReadStart, WriteStart)
    uint8_t* rgb;                // colour planes WriteStart gathers: red, green, blue or one grey, width x height each
    uint8_t* row;                // one row lent to the host as `data`
    uint8_t palette[768];        // 256 x RGB; entry 0 is transparency
    uint8_t* appData;            // the file's application data (ReadStart, snapshot)
    uint32_t appDataSize;        // 0 when there is none
    uint8_t* revertIndices;      // the opened page's indices, from the revert snapshot (WriteStart)
    int32_t revertWidth;         // the opened page's size, which a resized document no longer has
    int32_t revertHeight;
    StiSubImage* subImages;      // table with offsets re-based into subImageData
    uint32_t subImageCount;      // 0 when the file has no table
    int32_t page;                // the sub-image that is the document
    uint8_t* subImageData;       // every entry's stream, in table order
    uint32_t subImageDataSize;
    uint16_t headerWidth;        // the STI header's own size
    uint16_t headerHeight;
    bool rgb16;                  // the file is 16-bit RGB (ReadStart, snapshot); rgb then holds its colours
                                 // interleaved when read
    uint8_t fileHeader[64];      // the opened file's header, to write its uninterpreted bytes back
    bool fileHeaderKept;         // fileHeader holds it (ReadStart; snapshot versions 4 and 5)
};

#endif
