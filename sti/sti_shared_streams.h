// Kept sub-images that share a stream: entries of the opened file that
// pointed at the same bytes reach sti_write with the same data pointer and
// length, and are written once, under one offset. Not part of the codec's
// interface.
#ifndef STI_STI_SHARED_STREAMS_H
#define STI_STI_SHARED_STREAMS_H

#include <stddef.h>
#include <stdint.h>

#include "sti.h"

// Where each stream goes.
struct StiStreamPlace {
    uint64_t offset;     // from the first stream
    uint32_t firstUser;  // the array index of the first stream with these bytes; its own when unshared
};

// Where each of the `count` streams goes, in *places (a malloc'd array of
// count entries; null for 0): streams with the same data pointer and a
// non-zero length share the place of the first of them, the others
// (empty ones included) follow one another in array order, an empty one at
// the running end. *sum is the bytes the distinct streams take. 0 with
// "Missing palette or pixel data." when a stream has a length but no
// bytes, and with "Out of memory." when memory is short.
int sti_place_streams(const StiKeptSubImage* streams, uint32_t count, StiStreamPlace** places, uint64_t* sum,
                      char* error, size_t capacity);

#endif
