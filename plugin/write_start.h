// Helpers of the write path that tests reach directly.
#ifndef PLUGIN_WRITE_START_H
#define PLUGIN_WRITE_START_H

// qsort comparison of two int32 values: -1, 0 or 1. Sorts the plane list.
int CompareInt(const void* a, const void* b);

#endif
