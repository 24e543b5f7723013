// Handles as hostNewHdl and the handle suite give them, counted so tests
// see leaks.
#include "host.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

// Gives out sized memory blocks and keeps each live one in handles_, which is also the leak count.
// The other methods look a handle up there before they dereference it, so a null, foreign or
// already disposed handle is refused or ignored.
Handle Host::NewHandle(int32_t size) {
    if (faults.newHandleFails || size < 0) return nullptr;
    HostHandleBlock* block = (HostHandleBlock*)malloc(sizeof(HostHandleBlock));
    if (block == nullptr) return nullptr;
    // A size of 0 still gets one byte, so a null pointer here can only mean failure.
    block->bytes = (uint8_t*)calloc(size > 0 ? (size_t)size : 1, 1);
    if (block->bytes == nullptr) {
        free(block);
        return nullptr;
    }
    block->size = size;
    block->lockCount = 0;
    handles_.push_back(block);
    return block;
}

void Host::DisposeHandle(Handle handle) {
    auto found = std::find(handles_.begin(), handles_.end(), handle);
    if (found == handles_.end()) return;  // not ours, or disposed of already
    // Clearing the field keeps DropRevert and later selectors from meeting a freed handle when the
    // module disposes of it itself.
    if (record.revertInfo == handle) record.revertInfo = nullptr;
    free(handle->bytes);
    free(handle);
    handles_.erase(found);
}

void Host::DropRevert() {
    if (record.revertInfo != nullptr) DisposeHandle(record.revertInfo);
    record.revertInfo = nullptr;
}

char* Host::LockHandle(Handle handle) {
    if (faults.lockFails) return nullptr;
    if (std::find(handles_.begin(), handles_.end(), handle) == handles_.end()) return nullptr;
    ++handle->lockCount;
    return (char*)handle->bytes;
}

void Host::UnlockHandle(Handle handle) {
    if (std::find(handles_.begin(), handles_.end(), handle) == handles_.end()) return;
    if (handle->lockCount > 0) --handle->lockCount;
}

OSErr Host::SetHandleSize(Handle handle, int32_t size) {
    if (size < 0 || std::find(handles_.begin(), handles_.end(), handle) == handles_.end()) return memFullErr;
    // On failure realloc leaves the old block in place, so bytes and size still agree.
    uint8_t* bytes = (uint8_t*)realloc(handle->bytes, size > 0 ? (size_t)size : 1);
    if (bytes == nullptr) return memFullErr;
    // Growing from 4 to 10 bytes zeroes bytes 4 to 9, matching the zeroed memory of a new handle.
    if (size > handle->size) memset(bytes + handle->size, 0, (size_t)(size - handle->size));
    handle->bytes = bytes;
    handle->size = size;
    return noErr;
}

int32_t Host::HandleSize(Handle handle) {
    if (std::find(handles_.begin(), handles_.end(), handle) == handles_.end()) return 0;
    return handle->size;
}
