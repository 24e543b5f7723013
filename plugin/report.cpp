/*
 * Logs a failure, then hands the host either the bare code or text it can display.
 */
#include "report.h"

#include <string.h>

#include "log.h"

void ReportError(FormatRecord* record, int16_t* result, int16_t code, const char* message) {
    Log("ERROR %d: %s", code, message);
    if (record->errorString == nullptr) {
        *result = code;
        return;
    }
    unsigned char* text = *record->errorString;
    size_t length = strlen(message);
    // A 300-byte message keeps its first 255 bytes; no terminating zero is copied.
    if (length > 255) length = 255;  // one length byte
    text[0] = (unsigned char)length;
    memcpy(text + 1, message, length);
    *result = errReportString;
}
