#include "revert_snapshot.h"

#include <stdlib.h>
#include <string.h>

#include "byte_order.h"
#include "handle_suite.h"
#include "revert_snapshot_rgb16.h"

// Record layout: a fixed part of 812 bytes, then appData (A bytes), the
// page's indices (P), the table (16 x N), every entry's stream (D) and, from
// version 5 on, the opened file's 64-byte header (H), with no gaps. All
// integers are little-endian u32 unless noted; nothing is aligned. Table
// offsets count from the start of the stream block. Version 3 records
// (without the header) are still read.
namespace {

enum : uint32_t {
    snapshotVersion = 5,
    headerlessVersion = 3,
    offsetVersion = 4,
    offsetWidth = 8,
    offsetHeight = 12,
    offsetPalette = 16,
    offsetAppDataSize = 784,
    offsetPixelCount = 788,
    offsetSubImageCount = 792,
    offsetPage = 796,
    offsetHeaderWidth = 800,
    offsetHeaderHeight = 804,
    offsetSubImageDataSize = 808,
    fixedSize = 812,
};

const char snapshotTag[4] = {'S', 'T', 'R', 'V'};

void PutSubImage(uint8_t* at, const StiSubImage& sub) {
    PutU32(at, sub.dataOffset);
    PutU32(at + 4, sub.dataLength);
    PutU16(at + 8, sub.preserved1);
    PutU16(at + 10, sub.preserved2);
    PutU16(at + 12, sub.height);
    PutU16(at + 14, sub.width);
}

StiSubImage GetSubImage(const uint8_t* at) {
    StiSubImage sub;
    sub.dataOffset = GetU32(at);
    sub.dataLength = GetU32(at + 4);
    sub.preserved1 = GetU16(at + 8);
    sub.preserved2 = GetU16(at + 10);
    sub.height = GetU16(at + 12);
    sub.width = GetU16(at + 14);
    return sub;
}

// The bytes a record of `version` keeps of the file's header.
uint32_t HeaderBytes(uint32_t version) { return version == snapshotVersion ? (uint32_t)STI_HEADER_SIZE : 0u; }

// Size of the record for the State, or 0 when it cannot fit a handle.
uint32_t RecordSize(const State& state) {
    if (state.width < 0 || state.height < 0) return 0;
    uint64_t pixels = (uint64_t)(uint32_t)state.width * (uint32_t)state.height;
    return RevertSnapshotSize(state.appDataSize, pixels, state.subImageCount, state.subImageDataSize);
}

// A handle the host gave: back through hostDisposeHdl, else the suite's own
// dispose procedure.
void DisposeHostHandle(FormatRecord& record, const HandleProcs& procs, Handle handle) {
    if (record.hostDisposeHdl != nullptr) record.hostDisposeHdl(handle);
    else if (procs.disposeProc != nullptr) procs.disposeProc(handle);
}

void WriteRecord(uint8_t* out, const State& state) {
    uint32_t pixelCount = (uint32_t)state.width * (uint32_t)state.height;
    memcpy(out, snapshotTag, 4);
    PutU32(out + offsetVersion, snapshotVersion);
    PutU32(out + offsetWidth, (uint32_t)state.width);
    PutU32(out + offsetHeight, (uint32_t)state.height);
    memcpy(out + offsetPalette, state.palette, sizeof state.palette);
    PutU32(out + offsetAppDataSize, state.appDataSize);
    PutU32(out + offsetPixelCount, pixelCount);
    PutU32(out + offsetSubImageCount, state.subImageCount);
    PutU32(out + offsetPage, (uint32_t)state.page);
    PutU32(out + offsetHeaderWidth, state.headerWidth);
    PutU32(out + offsetHeaderHeight, state.headerHeight);
    PutU32(out + offsetSubImageDataSize, state.subImageDataSize);
    uint8_t* at = out + fixedSize;
    // A part the State does not hold is written as zeros, so the record
    // never carries stale host memory.
    if (state.appDataSize != 0) {
        if (state.appData != nullptr) memcpy(at, state.appData, state.appDataSize);
        else memset(at, 0, state.appDataSize);
        at += state.appDataSize;
    }
    if (state.indices != nullptr) memcpy(at, state.indices, pixelCount);
    else memset(at, 0, pixelCount);
    at += pixelCount;
    for (uint32_t i = 0; i < state.subImageCount; ++i, at += 16) {
        if (state.subImages != nullptr) PutSubImage(at, state.subImages[i]);
        else memset(at, 0, 16);
    }
    if (state.subImageDataSize != 0) {
        if (state.subImageData != nullptr) memcpy(at, state.subImageData, state.subImageDataSize);
        else memset(at, 0, state.subImageDataSize);
        at += state.subImageDataSize;
    }
    if (state.fileHeaderKept) memcpy(at, state.fileHeader, sizeof state.fileHeader);
    else memset(at, 0, sizeof state.fileHeader);
}

// Copies `size` bytes into a new C-allocator block; null when size is 0 or
// memory is short.
uint8_t* CopyBlock(const uint8_t* from, uint32_t size) {
    if (size == 0) return nullptr;
    uint8_t* block = (uint8_t*)malloc(size);
    if (block != nullptr) memcpy(block, from, size);
    return block;
}

// Unpacks the table and the streams after every header check has passed.
// Absent when an entry's bytes lie outside the stream block, noMemory when
// either cannot be allocated; the State then holds neither (count and size 0).
SnapshotLoad UnpackTable(const uint8_t* record, State& state) {
    uint32_t appDataSize = GetU32(record + offsetAppDataSize);
    uint32_t pixelCount = GetU32(record + offsetPixelCount);
    uint32_t count = GetU32(record + offsetSubImageCount);
    uint32_t dataSize = GetU32(record + offsetSubImageDataSize);
    const uint8_t* table = record + fixedSize + appDataSize + pixelCount;
    const uint8_t* data = table + 16 * (uint64_t)count;
    SnapshotLoad outcome = SnapshotLoad::used;
    if (count != 0) {
        state.subImages = (StiSubImage*)calloc(count, sizeof(StiSubImage));
        if (state.subImages == nullptr) outcome = SnapshotLoad::noMemory;
        for (uint32_t i = 0; outcome == SnapshotLoad::used && i < count; ++i) {
            state.subImages[i] = GetSubImage(table + 16 * (uint64_t)i);
            // Both fields are 32-bit: their 64-bit sum cannot wrap.
            if ((uint64_t)state.subImages[i].dataOffset + state.subImages[i].dataLength > dataSize)
                outcome = SnapshotLoad::absent;
        }
    }
    if (outcome == SnapshotLoad::used && dataSize != 0) {
        state.subImageData = CopyBlock(data, dataSize);
        if (state.subImageData == nullptr) outcome = SnapshotLoad::noMemory;
    }
    if (outcome != SnapshotLoad::used) {
        free(state.subImages);
        free(state.subImageData);
        state.subImages = nullptr;
        state.subImageData = nullptr;
        state.subImageCount = 0;
        state.subImageDataSize = 0;
    }
    return outcome;
}

// Every check on a locked record of `size` bytes, in order. The document
// may have any size: a page cropped or extended keeps the rest of the file.
bool CheckRecord(const uint8_t* record, int32_t size) {
    if (size < (int32_t)fixedSize || memcmp(record, snapshotTag, 4) != 0) return false;
    const uint32_t version = GetU32(record + offsetVersion);
    if (version != snapshotVersion && version != headerlessVersion) return false;
    uint32_t width = GetU32(record + offsetWidth);
    uint32_t height = GetU32(record + offsetHeight);
    uint32_t pixelCount = GetU32(record + offsetPixelCount);
    if ((uint64_t)width * height != pixelCount) return false;
    uint32_t count = GetU32(record + offsetSubImageCount);
    if (count != 0 && GetU32(record + offsetPage) >= count) return false;
    // Four 32-bit parts and a 16 x 32-bit table: the 64-bit sum cannot wrap.
    uint64_t needed = fixedSize + (uint64_t)GetU32(record + offsetAppDataSize) + pixelCount + 16 * (uint64_t)count +
                      GetU32(record + offsetSubImageDataSize) + HeaderBytes(version);
    return (uint64_t)size >= needed;
}

// The header's size to write. The header of a file of one page (one table
// entry, or no table: an uncompressed file's one picture) that had that
// page's size follows the page to its new size; any other header keeps its
// own (in a file of several pages it is not any one page's).
void UnpackHeaderSize(const uint8_t* record, State& state) {
    uint32_t headerWidth = GetU32(record + offsetHeaderWidth);
    uint32_t headerHeight = GetU32(record + offsetHeaderHeight);
    bool followsPage = GetU32(record + offsetSubImageCount) <= 1 && headerWidth == GetU32(record + offsetWidth) &&
                       headerHeight == GetU32(record + offsetHeight);
    // The document's sides are at most 30000.
    state.headerWidth = followsPage ? (uint16_t)state.width : (uint16_t)headerWidth;
    state.headerHeight = followsPage ? (uint16_t)state.height : (uint16_t)headerHeight;
}

// Unpacks a record that passed every check. A copy that cannot be
// allocated makes the whole load noMemory: without it the file written
// would lose the application data, the other pages or the kept indices.
// The page's old indices come with their size: after a resize WriteStart
// looks for where the page lies in the document.
SnapshotLoad UnpackRecord(const uint8_t* record, State& state) {
    memcpy(state.palette, record + offsetPalette, sizeof state.palette);
    uint32_t appDataSize = GetU32(record + offsetAppDataSize);
    if (appDataSize != 0) {
        free(state.appData);
        state.appData = CopyBlock(record + fixedSize, appDataSize);
        state.appDataSize = state.appData != nullptr ? appDataSize : 0;
        if (state.appData == nullptr) return SnapshotLoad::noMemory;
    }
    uint32_t pixelCount = GetU32(record + offsetPixelCount);
    free(state.revertIndices);
    state.revertIndices = nullptr;
    state.revertWidth = state.revertHeight = 0;
    const uint32_t width = GetU32(record + offsetWidth), height = GetU32(record + offsetHeight);
    // A page's sides are 16-bit; a record claiming more keeps no old indices.
    if (pixelCount != 0 && width <= 0xFFFF && height <= 0xFFFF) {
        state.revertIndices = CopyBlock(record + fixedSize + appDataSize, pixelCount);
        if (state.revertIndices == nullptr) return SnapshotLoad::noMemory;
        state.revertWidth = (int32_t)width;
        state.revertHeight = (int32_t)height;
    }
    state.subImageCount = GetU32(record + offsetSubImageCount);
    state.page = (int32_t)GetU32(record + offsetPage);
    state.subImageDataSize = GetU32(record + offsetSubImageDataSize);
    UnpackHeaderSize(record, state);
    state.fileHeaderKept = GetU32(record + offsetVersion) == snapshotVersion;
    if (state.fileHeaderKept) {
        // Checked to lie inside the record: it ends the record's parts.
        const uint64_t at = fixedSize + (uint64_t)appDataSize + pixelCount + 16 * (uint64_t)state.subImageCount +
                            state.subImageDataSize;
        memcpy(state.fileHeader, record + at, sizeof state.fileHeader);
    }
    free(state.subImages);
    free(state.subImageData);
    state.subImages = nullptr;
    state.subImageData = nullptr;
    return UnpackTable(record, state);
}

}  // namespace

bool CanStoreRevertSnapshot(const FormatRecord& record) {
    return record.hostNewHdl != nullptr && UsableHandleProcs(record) != nullptr;
}

uint32_t RevertSnapshotSize(uint32_t appDataSize, uint64_t pixelCount, uint32_t subImageCount,
                            uint64_t subImageDataSize) {
    // Each part is below 2^33 where it is not 32-bit: the sum cannot wrap.
    if (pixelCount > UINT32_MAX || subImageDataSize > UINT32_MAX) return 0;
    uint64_t size = fixedSize + (uint64_t)appDataSize + pixelCount + 16 * (uint64_t)subImageCount + subImageDataSize +
                    HeaderBytes(snapshotVersion);
    return size > INT32_MAX ? 0 : (uint32_t)size;
}

bool StoreRevertSnapshot(FormatRecord& record, const State& state) {
    const HandleProcs* procs = UsableHandleProcs(record);
    if (record.hostNewHdl == nullptr || procs == nullptr) return true;
    if (record.revertInfo != nullptr && record.hostDisposeHdl != nullptr) {
        record.hostDisposeHdl(record.revertInfo);
        record.revertInfo = nullptr;
    }
    uint32_t size = state.rgb16 ? Rgb16RecordSize(state) : RecordSize(state);
    Handle handle = size != 0 ? record.hostNewHdl((int32_t)size) : nullptr;
    char* bytes = handle != nullptr && procs->lockProc != nullptr ? procs->lockProc(handle, false) : nullptr;
    if (bytes == nullptr) {
        // Whatever revertInfo still holds belongs to another file.
        if (handle != nullptr) DisposeHostHandle(record, *procs, handle);
        record.revertInfo = nullptr;
        return false;
    }
    if (state.rgb16) WriteRgb16Record((uint8_t*)bytes, state);
    else WriteRecord((uint8_t*)bytes, state);
    if (procs->unlockProc != nullptr) procs->unlockProc(handle);
    record.revertInfo = handle;
    return true;
}

SnapshotLoad LoadRevertSnapshot(FormatRecord& record, State& state) {
    const HandleProcs* suite = UsableHandleProcs(record);
    if (record.revertInfo == nullptr || suite == nullptr) return SnapshotLoad::absent;
    const HandleProcs& procs = *suite;
    if (procs.getSizeProc == nullptr || procs.lockProc == nullptr) return SnapshotLoad::absent;
    // Smaller than the smallest record of either version: never locked.
    int32_t size = procs.getSizeProc(record.revertInfo);
    if (size < (int32_t)rgb16SnapshotFixedSize) return SnapshotLoad::absent;
    const uint8_t* bytes = (const uint8_t*)procs.lockProc(record.revertInfo, false);
    if (bytes == nullptr) return SnapshotLoad::absent;
    SnapshotLoad outcome = SnapshotLoad::absent;
    if (memcmp(bytes, snapshotTag, 4) == 0 && GetU32(bytes + offsetVersion) == rgb16SnapshotVersion)
        outcome = LoadRgb16Record(bytes, size, state);
    else if (CheckRecord(bytes, size))
        outcome = UnpackRecord(bytes, state);
    if (procs.unlockProc != nullptr) procs.unlockProc(record.revertInfo);
    return outcome;
}
