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
// Indexed files: INDEXED set and ZLIB clear, 8 bits per pixel. 16-bit
// files: RGB set and ZLIB clear, 16 bits per pixel.
static const uint32_t kIndexedChecked = 0x18;
static const uint32_t kIndexedWanted = 0x08;
static const uint32_t kRgbChecked = 0x14;
static const uint32_t kRgbWanted = 0x04;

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
    bool indexed = (flags & kIndexedChecked) == kIndexedWanted && depth == 8;
    bool rgb16 = (flags & kRgbChecked) == kRgbWanted && depth == 16;
    bool readable = memcmp(header, "STCI", 4) == 0 && (indexed || rgb16);
    *result = readable ? noErr : formatCannotRead;
    Log("FilterFile flags=%08x depth=%u -> %d", (unsigned)flags, depth, (int)*result);
}
