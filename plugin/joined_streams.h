// The opened file's sub-image table as the revert snapshot keeps it: every
// entry's stream joined into one block, in table order of first use. Entries
// that share a stream in the file (the same offset and length, as the
// repeated glyphs of a font may) share one copy, so a file never grows by
// being kept. Sharing is taken only from the file, never found by comparing
// bytes.
#ifndef PLUGIN_JOINED_STREAMS_H
#define PLUGIN_JOINED_STREAMS_H

#include <stdint.h>

#include "../sti/sti.h"

// A new C-allocator copy of the image's table (image->subImageCount
// entries, at least 1) in *table, each dataOffset re-based into the joined
// block, and the block's size in *joinedSize: the sum of the distinct
// streams' lengths, which may pass 32 bits (the offsets are then not to be
// used). False, with nothing allocated, when memory is short.
bool PlanJoinedStreams(const StiImage* image, StiSubImage** table, uint64_t* joinedSize);

// Copies each distinct stream once to the offset `table` gives it, into
// `joined` (the planned size, at most 32 bits).
void JoinStreams(const StiImage* image, const StiSubImage* table, uint8_t* joined);

#endif
