// Kept sub-images that share a stream: entries of the opened file that
// pointed at the same bytes reach sti_write with the same data pointer and
// length, and are written once, under one offset. Not part of the codec's
// interface.
#ifndef STI_STI_SHARED_STREAMS_H
#define STI_STI_SHARED_STREAMS_H

#include <stddef.h>
#include <stdint.h>

#include "sti.h"

// Where each of the `count` streams goes, counted from the first kept
// stream, in *places (a malloc'd array of count offsets; null for 0):
// streams with the same data pointer and length share the place of the
// first of them, the others follow one another in array order. *sum is the
// bytes the distinct streams take. 0 with "Missing palette or pixel data."
// when a stream has a length but no bytes, and with "Out of memory." when
// memory is short.
int sti_place_streams(const StiKeptSubImage* streams, uint32_t count, uint64_t** places, uint64_t* sum,
                      char* error, size_t capacity);

// Copies each distinct stream once to `o` + its place; returns the end of
// the last.
uint8_t* sti_append_placed(uint8_t* o, const StiKeptSubImage* streams, uint32_t count, const uint64_t* places);

#endif
