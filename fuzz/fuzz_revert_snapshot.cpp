// Hands any bytes to LoadRevertSnapshot as the host's revertInfo handle, in
// a heap block of exactly that size so the sanitizers catch any read past
// it. The document's size is taken from the record itself, so most inputs
// reach the checks behind the size test. Checks that the handle is
// unlocked once for every lock, that an accepted record leaves a table
// whose every entry lies inside the stream block, and that storing the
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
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

    State state;
    memset(&state, 0, sizeof state);
    if (size >= 16) {
        state.width = (int32_t)GetU32(data + 8);
        state.height = (int32_t)GetU32(data + 12);
    }
    bool used = LoadRevertSnapshot(record, state) == SnapshotLoad::used;
    require(block.locks == block.unlocks, "every lock has its unlock");
    require(block.locks <= 1, "the handle is locked at most once");
    require((state.subImages == nullptr) == (state.subImageCount == 0) || !used, "table and count agree");
    if (!used) require(state.subImages == nullptr && state.subImageData == nullptr, "a refused table is dropped");
    if (used) {
        for (uint32_t i = 0; i < state.subImageCount; ++i) {
            uint64_t end = (uint64_t)state.subImages[i].dataOffset + state.subImages[i].dataLength;
            require(end <= state.subImageDataSize, "every entry lies inside the stream block");
        }
        if (state.revertIndices != nullptr) CheckStoredAgain(data, size, state);
    }
    ReleaseStateBuffers(&state);
    free(block.bytes);
    return 0;
}
