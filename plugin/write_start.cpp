#include "handlers.h"

// Saving is not built yet: refuse rather than pretend.
void DoWriteStart(FormatRecord*, State*, int16_t* result) { *result = formatCannotRead; }
