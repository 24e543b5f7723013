#include "failing_allocator.h"

#include <stddef.h>
#include <stdint.h>

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);
}

namespace {

// Blocks handed out while armed, in an open-addressing table that itself
// allocates nothing. The module holds few blocks at a time.
const size_t kSlots = 1 << 16;
void* g_tracked[kSlots];
long g_live = 0;

bool g_armed = false;
long g_failAt = 0;
long g_allocations = 0;
bool g_failed = false;

size_t SlotOf(const void* block) { return ((uintptr_t)block >> 4) * 2654435761u % kSlots; }

void Track(void* block) {
    if (block == nullptr) return;
    size_t slot = SlotOf(block);
    while (g_tracked[slot] != nullptr) slot = (slot + 1) % kSlots;
    g_tracked[slot] = block;
    ++g_live;
}

// True when the block was tracked.
bool Untrack(void* block) {
    if (block == nullptr || g_live == 0) return false;
    size_t slot = SlotOf(block);
    for (size_t probe = 0; probe < kSlots && g_tracked[slot] != nullptr; ++probe, slot = (slot + 1) % kSlots) {
        if (g_tracked[slot] != block) continue;
        // Re-insert the run after the hole so later lookups still find them.
        g_tracked[slot] = nullptr;
        --g_live;
        for (size_t next = (slot + 1) % kSlots; g_tracked[next] != nullptr; next = (next + 1) % kSlots) {
            void* moved = g_tracked[next];
            g_tracked[next] = nullptr;
            --g_live;
            Track(moved);
        }
        return true;
    }
    return false;
}

// True when this allocation is the one to fail.
bool FailThisOne() {
    if (!g_armed) return false;
    ++g_allocations;
    if (g_allocations != g_failAt) return false;
    g_failed = true;
    return true;
}

}  // namespace

extern "C" void* __wrap_malloc(size_t size) {
    if (FailThisOne()) return nullptr;
    void* block = __real_malloc(size);
    if (g_armed) Track(block);
    return block;
}

extern "C" void* __wrap_calloc(size_t count, size_t size) {
    if (FailThisOne()) return nullptr;
    void* block = __real_calloc(count, size);
    if (g_armed) Track(block);
    return block;
}

extern "C" void* __wrap_realloc(void* block, size_t size) {
    if (FailThisOne()) return nullptr;  // the old block stays valid and tracked
    void* moved = __real_realloc(block, size);
    if (moved != nullptr) {
        bool tracked = Untrack(block);
        if (g_armed || tracked) Track(moved);
    }
    return moved;
}

extern "C" void __wrap_free(void* block) {
    Untrack(block);
    __real_free(block);
}

namespace failing_allocator {

void Arm(long failAt) {
    g_armed = true;
    g_failAt = failAt;
    g_allocations = 0;
    g_failed = false;
}

Counts Disarm() {
    g_armed = false;
    Counts counts;
    counts.allocations = g_allocations;
    counts.failed = g_failed;
    counts.live = g_live;
    return counts;
}

long Live() { return g_live; }

}  // namespace failing_allocator
