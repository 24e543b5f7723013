#include "sti_internal.h"

#include <string.h>

void seterr(char* error, size_t capacity, const char* message) {
    if (error == nullptr || capacity == 0) return;
    // strncpy pads with NULs up to the length, as callers expect.
    strncpy(error, message, capacity - 1);
    error[capacity - 1] = '\0';
}
