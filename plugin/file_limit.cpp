#include "file_limit.h"

#include <stdio.h>

namespace {

// `value` with a comma between each group of three digits.
void GroupDigits(uint64_t value, char* text, size_t capacity) {
    char digits[24];
    int count = snprintf(digits, sizeof digits, "%llu", (unsigned long long)value);
    size_t at = 0;
    for (int i = 0; i < count && at + 1 < capacity; ++i) {
        if (i > 0 && (count - i) % 3 == 0 && at + 2 < capacity) text[at++] = ',';
        text[at++] = digits[i];
    }
    if (capacity > 0) text[at < capacity ? at : capacity - 1] = '\0';
}

}  // namespace

void FileTooLargeMessage(uint64_t size, bool saving, char* message, size_t capacity) {
    char grouped[32];
    GroupDigits(size, grouped, sizeof grouped);
    snprintf(message, capacity, saving ? "the STI file would be %s bytes; files up to 512 MiB open again"
                                       : "the STI file is %s bytes; files up to 512 MiB open",
             grouped);
}
