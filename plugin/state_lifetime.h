// Finding, creating and releasing the State kept in the host's data slot.
#ifndef PLUGIN_STATE_LIFETIME_H
#define PLUGIN_STATE_LIFETIME_H

#include <stdint.h>

#include "state.h"

// The State whose pointer is in the slot when it carries the "STPL" tag;
// otherwise a new zero-filled, tagged State stored in the slot (a foreign
// value there is overwritten, not freed). Null when memory runs out; the
// slot is then left alone.
State* FindOrCreateState(intptr_t* slot);

// Releases the eight owned buffers of a State and nulls them.
void ReleaseStateBuffers(State* state);

// Empties a State of what an earlier operation left in it when that
// operation's finish selector never came: releases the buffers and zeroes
// every field but the tag, as a new State is.
void ClearState(State* state);

// Releases every owned buffer, then the State in the slot, and nulls the
// slot. Does nothing when the slot holds no live State.
void ReleaseState(intptr_t* slot);

#endif
