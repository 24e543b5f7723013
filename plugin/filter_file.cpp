// FilterFile: the 64-byte header probe that tells the host whether it can
// open a file with this module.
#include <stdint.h>
#include <string.h>

#include "handlers.h"
#include "log.h"
#include "platform.h"

static const uint32_t kProbeBytes = 64;
static const uint32_t kFlagsOffset = 16;
static const uint32_t kDepthOffset = 44;
// INDEXED must be set and ZLIB clear.
static const uint32_t kFlagsChecked = 0x18;
static const uint32_t kFlagsWanted = 0x08;

static uint32_t ReadU32LE(const uint8_t* bytes) {
    return (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) | ((uint32_t)bytes[3] << 24);
}

void DoFilterFile(FormatRecord* record, int16_t* result) {
    uint8_t header[kProbeBytes];
    uint32_t got = 0;
    if (!PlatformSeekStart(record->dataFork) || !PlatformRead(record->dataFork, header, kProbeBytes, &got) ||
        got < kProbeBytes) {
        *result = formatCannotRead;
        return;
    }
    uint32_t flags = ReadU32LE(header + kFlagsOffset);
    unsigned depth = header[kDepthOffset];
    bool readable = memcmp(header, "STCI", 4) == 0 && (flags & kFlagsChecked) == kFlagsWanted && depth == 8;
    *result = readable ? noErr : formatCannotRead;
    Log("FilterFile flags=%08x depth=%u -> %d", (unsigned)flags, depth, (int)*result);
}
