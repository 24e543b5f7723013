#include "handlers.h"

// Opening is not built yet: refuse rather than pretend.
void DoReadStart(FormatRecord*, State*, int16_t* result) { *result = formatCannotRead; }

void DoReadContinue(FormatRecord*, State*, int16_t* result) { *result = formatCannotRead; }
