// The revert snapshot: what an open leaves in the host's revertInfo handle
// so that a later save of the same document can keep the palette, the
// application data, the header size and every other page.
#ifndef PLUGIN_REVERT_SNAPSHOT_H
#define PLUGIN_REVERT_SNAPSHOT_H

#include "host_api.h"
#include "state.h"

// Packs the State filled by ReadStart into a new "STRV" handle in
// revertInfo. Fails silently: the open succeeds with or without it.
void StoreRevertSnapshot(FormatRecord& record, const State& state);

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
