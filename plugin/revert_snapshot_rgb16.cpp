#include "revert_snapshot_rgb16.h"

#include <stdlib.h>
#include <string.h>

#include "byte_order.h"

namespace {

enum : uint32_t {
    offsetWidth = 8,
    offsetHeight = 12,
    offsetHeader = 16,
    offsetAppDataSize = 80,
    headerFlags = 16,
    headerBitsPerPixel = 44,
};

// The kept header must still say what it is: a 16-bit RGB file that is
// not compressed.
bool IsRgb16Header(const uint8_t* header) {
    uint32_t flags = GetU32(header + headerFlags);
    return memcmp(header, "STCI", 4) == 0 && (flags & (STI_RGB | STI_ZLIB)) == STI_RGB &&
           header[headerBitsPerPixel] == 16;
}

}  // namespace

uint32_t Rgb16RecordSize(const State& state) {
    // A 32-bit size plus 84: no wrap in 64 bits.
    uint64_t size = rgb16SnapshotFixedSize + (uint64_t)state.appDataSize;
    return size > INT32_MAX ? 0 : (uint32_t)size;
}

void WriteRgb16Record(uint8_t* out, const State& state) {
    memcpy(out, "STRV", 4);
    PutU32(out + 4, rgb16SnapshotVersion);
    PutU32(out + offsetWidth, (uint32_t)state.width);
    PutU32(out + offsetHeight, (uint32_t)state.height);
    memcpy(out + offsetHeader, state.fileHeader, sizeof state.fileHeader);
    PutU32(out + offsetAppDataSize, state.appDataSize);
    if (state.appDataSize == 0) return;
    // A block the State does not hold is written as zeros, never as stale
    // host memory.
    uint8_t* at = out + rgb16SnapshotFixedSize;
    if (state.appData != nullptr) memcpy(at, state.appData, state.appDataSize);
    else memset(at, 0, state.appDataSize);
}

SnapshotLoad LoadRgb16Record(const uint8_t* record, int32_t size, State& state) {
    uint32_t appDataSize = GetU32(record + offsetAppDataSize);
    // A 32-bit size plus 84: no wrap in 64 bits.
    if (size < 0 || (uint64_t)size < rgb16SnapshotFixedSize + (uint64_t)appDataSize) return SnapshotLoad::absent;
    if (!IsRgb16Header(record + offsetHeader)) return SnapshotLoad::absent;
    free(state.appData);
    state.appData = nullptr;
    state.appDataSize = 0;
    if (appDataSize != 0) {
        state.appData = (uint8_t*)malloc(appDataSize);
        if (state.appData == nullptr) return SnapshotLoad::noMemory;
        memcpy(state.appData, record + rgb16SnapshotFixedSize, appDataSize);
        state.appDataSize = appDataSize;
    }
    memcpy(state.fileHeader, record + offsetHeader, sizeof state.fileHeader);
    state.fileHeaderKept = true;
    state.rgb16 = true;
    return SnapshotLoad::used;
}
