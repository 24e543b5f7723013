#include "log.h"

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "platform.h"

static const char kLogName[] = "sti_plugin.log";
// The temporary path is asked for in a buffer of this size; a longer path
// than kLongestTempPath leaves no room for the name and is not used.
static const uint32_t kTempPathCapacity = 260;
static const uint32_t kLongestTempPath = 228;
// A longer file is emptied before the next line.
static const uint64_t kLogLimit = 1048576;
// Text of one line; the buffer keeps room for CR LF and a NUL.
static const size_t kLineCapacity = 1024;
static const size_t kLongestLine = 1021;

void Log(const char* format, ...) {
    char path[kTempPathCapacity + sizeof(kLogName)];
    uint32_t length = PlatformTempPath(path, kTempPathCapacity);
    if (length == 0 || length > kLongestTempPath) return;
    memcpy(path + length, kLogName, sizeof(kLogName));

    char line[kLineCapacity];
    va_list arguments;
    va_start(arguments, format);
    int formatted = vsnprintf(line, kLineCapacity, format, arguments);
    va_end(arguments);
    if (formatted < 0) return;
    size_t textLength = (size_t)formatted < kLongestLine ? (size_t)formatted : kLongestLine;
    line[textLength] = '\r';
    line[textLength + 1] = '\n';
    PlatformAppendToFile(path, line, (uint32_t)(textLength + 2), kLogLimit);
}
