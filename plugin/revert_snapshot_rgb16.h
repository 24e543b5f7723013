// The revert snapshot of a 16-bit RGB file: the "STRV" record in version 4.
// It keeps what writing the file back needs beyond the picture the host
// holds: the file's 64-byte header and its application data.
//
//   offset  size  field
//   0       4     "STRV"
//   4       4     version, 4
//   8       4     width of the picture opened
//   12      4     height
//   16      64    the file's header as it was
//   80      4     appDataSize (A)
//   84      A     the application data block
//
// Integers are little-endian u32; nothing is aligned. Used by
// revert_snapshot.cpp only.
#ifndef PLUGIN_REVERT_SNAPSHOT_RGB16_H
#define PLUGIN_REVERT_SNAPSHOT_RGB16_H

#include <stdint.h>

#include "revert_snapshot.h"
#include "state.h"

enum : uint32_t {
    rgb16SnapshotVersion = 4,
    rgb16SnapshotFixedSize = 84,
};

// The record's size for the State, or 0 when it cannot fit a handle.
uint32_t Rgb16RecordSize(const State& state);

// Writes the record (Rgb16RecordSize bytes) for the State.
void WriteRgb16Record(uint8_t* out, const State& state);

// Checks a locked version-4 record of `size` bytes and unpacks it into the
// State: absent when it is damaged (too short for its parts, or a header
// that is not a 16-bit RGB one), noMemory when the application data cannot
// be copied.
SnapshotLoad LoadRgb16Record(const uint8_t* record, int32_t size, State& state);

#endif
