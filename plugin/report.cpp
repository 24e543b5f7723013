#include "report.h"

#include <string.h>

#include "log.h"

void ReportError(FormatRecord* record, int16_t* result, int16_t code, const char* message) {
    *result = code;
    if (record->errorString != nullptr) {
        size_t length = strlen(message);
        if (length > 255) length = 255;  // one length byte
        record->errorString[0] = (unsigned char)length;
        memcpy(record->errorString + 1, message, length);
    }
    Log("ERROR %d: %s", code, message);
}
