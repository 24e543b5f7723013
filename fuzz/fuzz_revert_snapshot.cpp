// Hands any bytes to LoadRevertSnapshot as the host's revertInfo handle, in
// a heap block of exactly that size so the sanitizers catch any read past
// it, twice: for a document of the record's own size and for one of
// another size (a canvas resize). Checks that the handle is unlocked once
// for every lock, that an accepted record leaves a table whose every entry
// lies inside the stream block, that the old indices come with the
// record's page size whenever the record has pixels and 16-bit sides,
// whatever the document's size, that the header's size follows the
// document only in a record of one page (or none: no table) whose header
// had that page's size, that the document's size changes nothing else,
// and that storing the
// unpacked State again gives back the record's bytes.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "handle_procs.h"
#include "plugin/host_api.h"
#include "plugin/revert_snapshot.h"
#include "plugin/state.h"
#include "plugin/state_lifetime.h"

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
}

// One host block per run; the procedures below serve it.
struct FuzzBlock {
    uint8_t* bytes;
    int32_t size;
    int locks;
    int unlocks;
};

int32_t GetSize(Handle h) { return ((FuzzBlock*)h)->size; }

char* Lock(Handle h, Boolean) {
    ++((FuzzBlock*)h)->locks;
    return (char*)((FuzzBlock*)h)->bytes;
}

void Unlock(Handle h) { ++((FuzzBlock*)h)->unlocks; }

Handle NewHandle(int32_t size) {
    FuzzBlock* block = (FuzzBlock*)calloc(1, sizeof(FuzzBlock));
    block->bytes = (uint8_t*)malloc(size > 0 ? (size_t)size : 1);
    block->size = size;
    return (Handle)block;
}

void DisposeHandle(Handle h) {
    free(((FuzzBlock*)h)->bytes);
    free(h);
}

uint32_t GetU32(const uint8_t* at) {
    return (uint32_t)at[0] | ((uint32_t)at[1] << 8) | ((uint32_t)at[2] << 16) | ((uint32_t)at[3] << 24);
}

// Stores the unpacked State again and compares it with the input: every
// byte of the record's extent but the high halves of the header size,
// which the State keeps as 16 bits.
void CheckStoredAgain(const uint8_t* data, size_t size, State& s) {
    HandleProcs procs = sti_test::MakeHandleProcs(GetSize, Lock, Unlock);
    FormatRecord record;
    memset(&record, 0, sizeof record);
    record.hostNewHdl = NewHandle;
    record.hostDisposeHdl = DisposeHandle;
    record.handleProcs = &procs;
    s.indices = s.revertIndices;
    StoreRevertSnapshot(record, s);
    s.indices = nullptr;
    require(record.revertInfo != nullptr, "an accepted record can be stored again");
    FuzzBlock* block = (FuzzBlock*)record.revertInfo;
    // A version-3 record comes back as version 5, with 64 zero bytes where
    // the file's header would be.
    const bool headerless = GetU32(data + 4) == 3;
    const size_t extent = (size_t)block->size - (headerless ? 64 : 0);
    require(extent <= size, "the stored record fits in the input");
    std::vector<uint8_t> expect(data, data + extent);
    if (headerless) {
        expect.resize((size_t)block->size, 0);
        expect[4] = 5;
    }
    expect[802] = expect[803] = expect[806] = expect[807] = 0;
    require(memcmp(block->bytes, expect.data(), (size_t)block->size) == 0, "storing again gives the record back");
    DisposeHandle(record.revertInfo);
}

// The record's page size and header size, for the checks below.
struct RecordSizes {
    uint32_t width = 0, height = 0, pixels = 0, pages = 0, headerWidth = 0, headerHeight = 0;
};

RecordSizes SizesOf(const uint8_t* data, size_t size) {
    RecordSizes r;
    if (size < 812) return r;
    r.width = GetU32(data + 8);
    r.height = GetU32(data + 12);
    r.pixels = GetU32(data + 788);
    r.pages = GetU32(data + 792);
    r.headerWidth = GetU32(data + 800);
    r.headerHeight = GetU32(data + 804);
    return r;
}

// One load of the input for a document of width x height.
bool Load(const uint8_t* data, size_t size, int32_t width, int32_t height, State* state) {
    FuzzBlock block;
    block.bytes = (uint8_t*)malloc(size > 0 ? size : 1);
    memcpy(block.bytes, data, size);
    block.size = (int32_t)size;
    block.locks = block.unlocks = 0;
    HandleProcs procs = sti_test::MakeHandleProcs(GetSize, Lock, Unlock);
    FormatRecord record;
    memset(&record, 0, sizeof record);
    record.revertInfo = (Handle)&block;
    record.handleProcs = &procs;
    memset(state, 0, sizeof *state);
    state->width = width;
    state->height = height;
    bool used = LoadRevertSnapshot(record, *state) == SnapshotLoad::used;
    require(block.locks == block.unlocks, "every lock has its unlock");
    require(block.locks <= 1, "the handle is locked at most once");
    require(memcmp(block.bytes, data, size) == 0, "the record is only read");
    free(block.bytes);
    require((state->subImages == nullptr) == (state->subImageCount == 0) || !used, "table and count agree");
    if (!used) require(state->subImages == nullptr && state->subImageData == nullptr, "a refused table is dropped");
    if (used) {
        for (uint32_t i = 0; i < state->subImageCount; ++i) {
            uint64_t end = (uint64_t)state->subImages[i].dataOffset + state->subImages[i].dataLength;
            require(end <= state->subImageDataSize, "every entry lies inside the stream block");
        }
    }
    return used;
}

// What a used load takes of the record's sizes: the old indices with the
// page's size when it has pixels and 16-bit sides, and a header that
// follows the document only in a record of one page (or no table) of the
// header's size.
void CheckSizes(const RecordSizes& r, const State& state) {
    if (state.rgb16) {
        // A 16-bit file's record keeps its header whole and has no indices.
        require(state.revertIndices == nullptr && state.revertWidth == 0 && state.revertHeight == 0,
                "a 16-bit file's record has no old indices");
        return;
    }
    const bool keepsIndices = r.pixels != 0 && r.width <= 0xFFFF && r.height <= 0xFFFF;
    require((state.revertIndices != nullptr) == keepsIndices, "the old indices come whenever they can be placed");
    require(state.revertWidth == (keepsIndices ? (int32_t)r.width : 0) &&
                state.revertHeight == (keepsIndices ? (int32_t)r.height : 0),
            "the old indices come with the record's page size");
    const bool follows = r.pages <= 1 && r.headerWidth == r.width && r.headerHeight == r.height;
    require(state.headerWidth == (uint16_t)(follows ? (uint32_t)state.width : r.headerWidth) &&
                state.headerHeight == (uint16_t)(follows ? (uint32_t)state.height : r.headerHeight),
            "the header follows the document only in a record of one page or none, of the page's size");
}

// The document's size changes nothing but a header that follows it.
void CheckSameLoad(const State& a, const State& b) {
    const size_t pixels = (size_t)a.revertWidth * (size_t)a.revertHeight;
    require(a.revertWidth == b.revertWidth && a.revertHeight == b.revertHeight &&
                (a.revertIndices == nullptr) == (b.revertIndices == nullptr) &&
                (a.revertIndices == nullptr || memcmp(a.revertIndices, b.revertIndices, pixels) == 0),
            "a resized document gets the same old indices");
    require(memcmp(a.palette, b.palette, sizeof a.palette) == 0 && a.appDataSize == b.appDataSize &&
                (a.appDataSize == 0 || memcmp(a.appData, b.appData, a.appDataSize) == 0) &&
                a.subImageCount == b.subImageCount && a.page == b.page && a.subImageDataSize == b.subImageDataSize &&
                a.fileHeaderKept == b.fileHeaderKept && a.rgb16 == b.rgb16 &&
                memcmp(a.fileHeader, b.fileHeader, sizeof a.fileHeader) == 0,
            "a resized document gets the same palette, data, table and header bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const RecordSizes sizes = SizesOf(data, size);
    // The document of the record's own size, and one of another size.
    State own, resized;
    const bool used = Load(data, size, (int32_t)sizes.width, (int32_t)sizes.height, &own);
    const bool resizedUsed =
        Load(data, size, (int32_t)(sizes.width % 64 + 1), (int32_t)(sizes.height % 64 + 1), &resized);
    require(used == resizedUsed, "the document's size plays no part in taking the record");
    if (used) {
        CheckSizes(sizes, own);
        CheckSizes(sizes, resized);
        CheckSameLoad(own, resized);
        if (own.revertIndices != nullptr) CheckStoredAgain(data, size, own);
    }
    ReleaseStateBuffers(&own);
    ReleaseStateBuffers(&resized);
    return 0;
}
