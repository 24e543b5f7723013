#include "joined_streams.h"

#include <stdlib.h>
#include <string.h>

namespace {

// One entry's stream in the file, and the entry's table index.
struct StreamKey {
    uint32_t offset;
    uint32_t length;
    uint32_t index;
};

// By offset, then length, then table index: entries that share a stream
// sit together, the first in table order at the front.
int CompareStreamKeys(const void* a, const void* b) {
    const StreamKey& x = *(const StreamKey*)a;
    const StreamKey& y = *(const StreamKey*)b;
    if (x.offset != y.offset) return x.offset < y.offset ? -1 : 1;
    if (x.length != y.length) return x.length < y.length ? -1 : 1;
    return x.index < y.index ? -1 : (x.index > y.index ? 1 : 0);
}

// Sets table[i].dataOffset to the table index of the first entry that has
// entry i's stream (i itself when none before it has).
bool FindFirstUsers(const StiImage* image, StiSubImage* table) {
    const uint32_t count = image->subImageCount;
    StreamKey* keys = (StreamKey*)malloc(sizeof(StreamKey) * (size_t)count);
    if (keys == nullptr) return false;
    for (uint32_t i = 0; i < count; ++i)
        keys[i] = StreamKey{image->subImages[i].dataOffset, image->subImages[i].dataLength, i};
    qsort(keys, count, sizeof(StreamKey), CompareStreamKeys);
    uint32_t first = 0;
    for (uint32_t k = 0; k < count; ++k) {
        bool shared = k > 0 && keys[k].offset == keys[k - 1].offset && keys[k].length == keys[k - 1].length;
        if (!shared) first = keys[k].index;
        table[keys[k].index].dataOffset = first;
    }
    free(keys);
    return true;
}

}  // namespace

bool PlanJoinedStreams(const StiImage* image, StiSubImage** table, uint64_t* joinedSize) {
    const uint32_t count = image->subImageCount;
    *table = nullptr;
    *joinedSize = 0;
    StiSubImage* planned = (StiSubImage*)malloc(sizeof(StiSubImage) * (size_t)count);
    if (planned == nullptr) return false;
    memcpy(planned, image->subImages, sizeof(StiSubImage) * (size_t)count);
    if (!FindFirstUsers(image, planned)) {
        free(planned);
        return false;
    }
    // At most 65535 distinct 32-bit lengths: the 64-bit total cannot wrap.
    // An entry's first user comes before it or is itself, so its offset is
    // known by the time the entry is reached.
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t first = planned[i].dataOffset;
        if (first == i) {
            planned[i].dataOffset = (uint32_t)total;
            total += planned[i].dataLength;
        } else {
            planned[i].dataOffset = planned[first].dataOffset;
        }
    }
    *table = planned;
    *joinedSize = total;
    return true;
}

void JoinStreams(const StiImage* image, const StiSubImage* table, uint8_t* joined) {
    // Offsets are handed out in table order, so an entry whose offset is the
    // running end is the first user of its stream; later users point back.
    uint64_t end = 0;
    for (uint32_t i = 0; i < image->subImageCount; ++i) {
        const StiSubImage& to = table[i];
        if (to.dataLength == 0 || to.dataOffset != end) continue;
        // The parser keeps every stream inside the pixel section.
        memcpy(joined + to.dataOffset, image->pixelData + image->subImages[i].dataOffset, to.dataLength);
        end += to.dataLength;
    }
}
