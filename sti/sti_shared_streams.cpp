#include "sti_shared_streams.h"

#include <stdlib.h>

#include "sti_internal.h"
#include "sti_layout.h"

namespace {

// One stream and its position in the kept array.
struct StreamKey {
    uintptr_t data;
    uint32_t length;
    uint32_t index;
};

// By address, then length, then position: streams that share bytes sit
// together, the first in array order at the front.
int compare_keys(const void* a, const void* b) {
    const StreamKey& x = *(const StreamKey*)a;
    const StreamKey& y = *(const StreamKey*)b;
    if (x.data != y.data) return x.data < y.data ? -1 : 1;
    if (x.length != y.length) return x.length < y.length ? -1 : 1;
    return x.index < y.index ? -1 : (x.index > y.index ? 1 : 0);
}

// places[i].firstUser := the position of the first stream equal to stream
// i. Empty streams hold no bytes to share: each is its own.
int find_first_users(const StiKeptSubImage* streams, uint32_t count, StiStreamPlace* places, char* error,
                     size_t capacity) {
    StreamKey* keys = (StreamKey*)sti_alloc((uint64_t)sizeof(StreamKey) * count, error, capacity);
    if (keys == nullptr) return 0;
    for (uint32_t i = 0; i < count; ++i) keys[i] = StreamKey{(uintptr_t)streams[i].data, streams[i].length, i};
    qsort(keys, count, sizeof(StreamKey), compare_keys);
    uint32_t first = 0;
    for (uint32_t k = 0; k < count; ++k) {
        bool shared = k > 0 && keys[k].length != 0 && keys[k].data == keys[k - 1].data &&
                      keys[k].length == keys[k - 1].length;
        if (!shared) first = keys[k].index;
        places[keys[k].index].firstUser = first;
    }
    free(keys);
    return 1;
}

}  // namespace

int sti_place_streams(const StiKeptSubImage* streams, uint32_t count, StiStreamPlace** places, uint64_t* sum,
                      char* error, size_t capacity) {
    *places = nullptr;
    *sum = 0;
    if (count == 0) return 1;
    for (uint32_t i = 0; i < count; ++i) {
        if (streams[i].data == nullptr && streams[i].length != 0) {
            seterr(error, capacity, STI_MSG_MISSING);
            return 0;
        }
    }
    StiStreamPlace* placed = (StiStreamPlace*)sti_alloc((uint64_t)sizeof(StiStreamPlace) * count, error, capacity);
    if (placed == nullptr) return 0;
    if (!find_first_users(streams, count, placed, error, capacity)) {
        free(placed);
        return 0;
    }
    // A stream's first user comes before it or is itself, so its place is
    // known when the stream is reached. At most 65535 lengths below 2^32:
    // no wrap in 64 bits.
    uint64_t end = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t first = placed[i].firstUser;
        if (first == i) {
            placed[i].offset = end;
            end += streams[i].length;
        } else {
            placed[i].offset = placed[first].offset;
        }
    }
    *places = placed;
    *sum = end;
    return 1;
}
