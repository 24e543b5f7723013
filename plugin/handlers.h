// The selector handlers PluginMain dispatches to, and when each runs.
#ifndef PLUGIN_HANDLERS_H
#define PLUGIN_HANDLERS_H

#include <stdint.h>

#include "host_api.h"
#include "state.h"

// ReadStart: reads, parses and decodes the file, chooses the page, fills
// the State, describes the document and stores the revert snapshot.
void DoReadStart(FormatRecord* record, State* state, int16_t* result);

// ReadContinue: streams the page to the host, plane by plane, row by row.
void DoReadContinue(FormatRecord* record, State* state, int16_t* result);

// WriteStart: pulls the document, builds indices and palette, encodes the
// file and writes it through the host's file handle.
void DoWriteStart(FormatRecord* record, State* state, int16_t* result);

// EstimateStart: the least and most bytes a save will write. The State
// survives it whatever the outcome.
void DoEstimateStart(FormatRecord* record, State* state, int16_t* result);

// FilterFile: probes the file's 64-byte header; 0 when the module can open
// the file, formatCannotRead otherwise. Uses no State.
void DoFilterFile(FormatRecord* record, int16_t* result);

#endif
