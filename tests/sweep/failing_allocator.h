// The C allocator of this test executable, wrapped at link time
// (--wrap=malloc,calloc,realloc,free) so that while it is armed the k-th
// allocation fails and every block handed out is tracked until it is freed.
// Only code linked into the executable calls the wrappers: the module's and
// the codec's objects, and the test's own; the C++ runtime's operator new
// and the C library's own allocations go straight to the real allocator.
#ifndef TESTS_SWEEP_FAILING_ALLOCATOR_H
#define TESTS_SWEEP_FAILING_ALLOCATOR_H

namespace failing_allocator {

struct Counts {
    long allocations = 0;  // calls of malloc, calloc and realloc while armed
    bool failed = false;   // the chosen call was answered with null
    long live = 0;         // blocks handed out while armed and not yet freed
};

// From now on, the `failAt`-th allocation (1-based; 0 for none) fails.
void Arm(long failAt);
// Stops counting; what happened since Arm. Live blocks stay tracked, so a
// block freed later still counts as freed.
Counts Disarm();
// Blocks handed out while armed and not freed yet.
long Live();

}  // namespace failing_allocator

#endif
