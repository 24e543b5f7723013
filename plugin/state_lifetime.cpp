/*
 * Keeps one tagged heap record reachable between calls through an integer slot, creating it on
 * first use, emptying it for reuse, or freeing it and zeroing the slot.
 */
#include "state_lifetime.h"

#include <stdlib.h>
#include <string.h>

static const char kStateTag[4] = {'S', 'T', 'P', 'L'};

static State* LiveState(intptr_t* slot) {
    State* state = (State*)*slot;
    // A nonzero slot is dereferenced here, so it must point to readable memory.
    if (state == nullptr || memcmp(state->tag, kStateTag, sizeof(kStateTag)) != 0) return nullptr;
    return state;
}

State* FindOrCreateState(intptr_t* slot) {
    State* state = LiveState(slot);
    if (state != nullptr) return state;
    state = (State*)calloc(1, sizeof(State));
    if (state == nullptr) return nullptr;
    memcpy(state->tag, kStateTag, sizeof(kStateTag));
    *slot = (intptr_t)state;
    return state;
}

// Sizes and counts stay as they were; nulling the pointers makes a second call harmless.
void ReleaseStateBuffers(State* state) {
    free(state->indices);
    free(state->mask);
    free(state->rgb);
    free(state->row);
    free(state->appData);
    free(state->revertIndices);
    free(state->subImages);
    free(state->subImageData);
    state->indices = state->mask = state->rgb = state->row = nullptr;
    state->appData = state->revertIndices = state->subImageData = nullptr;
    state->subImages = nullptr;
}

void ClearState(State* state) {
    ReleaseStateBuffers(state);
    // The tag must survive the memset: without it LiveState would reject the record and its block
    // would leak.
    char tag[sizeof(state->tag)];
    memcpy(tag, state->tag, sizeof(tag));
    memset(state, 0, sizeof(*state));
    memcpy(state->tag, tag, sizeof(tag));
}

void ReleaseState(intptr_t* slot) {
    State* state = LiveState(slot);
    if (state == nullptr) return;
    ReleaseStateBuffers(state);
    // A stale pointer to this block must not pass for a live State.
    memset(state->tag, 0, sizeof(state->tag));
    free(state);
    *slot = 0;
}
