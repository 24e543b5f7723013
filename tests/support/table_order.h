// table_order.h - whether a file's streams lie in table order without
// gaps, as every file our writer makes and the game's files do: walking
// the table, each entry repeats an earlier entry's stream (the same offset
// and non-zero length) or starts where the streams so far end (an empty one
// there too), and the last ends the pixel section. Header-only; builds for
// every test tree and the fuzz targets.
#ifndef STI_TESTS_SUPPORT_TABLE_ORDER_H
#define STI_TESTS_SUPPORT_TABLE_ORDER_H

#include <stdint.h>

#include "sti/sti.h"

namespace sti_test {

inline bool streams_in_table_order(const StiSubImage* entries, uint32_t count, uint32_t pixelDataSize) {
    uint64_t end = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const StiSubImage& e = entries[i];
        bool repeats = false;
        for (uint32_t j = 0; j < i && e.dataLength != 0 && !repeats; ++j)
            repeats = entries[j].dataOffset == e.dataOffset && entries[j].dataLength == e.dataLength;
        if (repeats) continue;
        if (e.dataOffset != end) return false;
        end += e.dataLength;
    }
    return end == pixelDataSize;
}

}  // namespace sti_test

#endif
