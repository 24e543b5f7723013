// Reporting a failure the user should see.
#ifndef PLUGIN_REPORT_H
#define PLUGIN_REPORT_H

#include <stdint.h>

#include "host_api.h"

// Logs "ERROR <code>: <message>". When the host gave an errorString, puts
// `message` there as a length-prefixed string and sets the result to
// errReportString, the only result for which the editor shows the text;
// otherwise sets the result to `code`.
void ReportError(FormatRecord* record, int16_t* result, int16_t code, const char* message);

#endif
