// Reporting a failure the user should see.
#ifndef PLUGIN_REPORT_H
#define PLUGIN_REPORT_H

#include <stdint.h>

#include "host_api.h"

// Sets the result to `code`, puts `message` into the host's errorString as
// a length-prefixed string (when the host gave one) and logs
// "ERROR <code>: <message>".
void ReportError(FormatRecord* record, int16_t* result, int16_t code, const char* message);

#endif
