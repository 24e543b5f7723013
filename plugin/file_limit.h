// The largest STI file the module opens (it holds the whole file in
// memory), shared by the open, which refuses a larger one, and the save,
// which writes nothing it could not open again.
#ifndef PLUGIN_FILE_LIMIT_H
#define PLUGIN_FILE_LIMIT_H

#include <stddef.h>
#include <stdint.h>

const uint64_t kLargestOpenedFile = 536870912;  // 512 MiB

// "the STI file is 1,125,045,849 bytes; files up to 512 MiB open" (the
// open) or "... would be ...; ... open again" (the save), in `message`.
void FileTooLargeMessage(uint64_t size, bool saving, char* message, size_t capacity);

#endif
