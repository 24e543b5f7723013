/* Preloaded into a whole program (LD_PRELOAD): the STI_FAIL_ALLOC_AT-th
 * call of malloc, calloc or realloc in the process answers null, counting
 * from the start of the process. At exit the number of calls made is
 * written to the file STI_FAIL_ALLOC_REPORT names, so a sweep knows how
 * many points a run has. glibc only (it calls glibc's own allocator). */
#include <errno.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);

static long g_calls = 0;
static long g_failAt = -1; /* -1: not read yet */

static int FailThisOne(void) {
    if (g_failAt < 0) {
        const char* text = getenv("STI_FAIL_ALLOC_AT");
        g_failAt = text != NULL ? atol(text) : 0;
    }
    if (++g_calls != g_failAt) return 0;
    errno = ENOMEM;
    return 1;
}

void* malloc(size_t size) { return FailThisOne() ? NULL : __libc_malloc(size); }

void* calloc(size_t count, size_t size) { return FailThisOne() ? NULL : __libc_calloc(count, size); }

void* realloc(void* block, size_t size) { return FailThisOne() ? NULL : __libc_realloc(block, size); }

__attribute__((destructor)) static void ReportCalls(void) {
    const char* path = getenv("STI_FAIL_ALLOC_REPORT");
    long calls = g_calls;
    g_failAt = 0; /* nothing fails while reporting */
    if (path == NULL) return;
    FILE* file = fopen(path, "w");
    if (file == NULL) return;
    fprintf(file, "%ld\n", calls);
    fclose(file);
}
