// The revert snapshot: what an open leaves in the host's revertInfo handle
// so that a later save of the same document can keep the palette, the
// application data, the header size and every other page.
#ifndef PLUGIN_REVERT_SNAPSHOT_H
#define PLUGIN_REVERT_SNAPSHOT_H

#include "host_api.h"
#include "state.h"

// Whether the host can hold a snapshot at all: it offers hostNewHdl and a
// handle suite. A host without them keeps no snapshot, and a save then
// writes the page alone.
bool CanStoreRevertSnapshot(const FormatRecord& record);

// Size of the record for these parts, or 0 when it cannot fit a host
// handle (a signed 32-bit size).
uint32_t RevertSnapshotSize(uint32_t appDataSize, uint64_t pixelCount, uint32_t subImageCount,
                            uint64_t subImageDataSize);

// Packs the State filled by ReadStart into a new "STRV" handle in
// revertInfo, disposing of the one there first. True when it is stored, or
// when the host can hold none; false when the host could not give or lock
// the handle (revertInfo is then null and no handle made is left): the
// open must fail, as a later save without the snapshot would lose the
// file's other pages and data.
bool StoreRevertSnapshot(FormatRecord& record, const State& state);

enum class SnapshotLoad {
    absent,    // no snapshot, or one that does not fit the document: save without it
    used,      // unpacked into the State
    noMemory,  // it fits, but a copy could not be allocated: saving without
               // it would lose the other pages, so the save must fail
};

// Checks the snapshot in revertInfo against the document in the State and
// unpacks it into the State.
SnapshotLoad LoadRevertSnapshot(FormatRecord& record, State& state);

#endif
