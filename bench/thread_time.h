// Processor time of the calling thread, user and system (page faults and
// system calls included): on a machine other processes keep busy it counts
// far less of their work than wall time does.
#ifndef STI_BENCH_THREAD_TIME_H
#define STI_BENCH_THREAD_TIME_H

#include <time.h>

inline double thread_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

#endif
