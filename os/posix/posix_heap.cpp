// POSIX implementation of the platform layer's heap, in a file of its own so that test
// programs can link a heap that fails on request in its place.
#include <stdlib.h>

#include "os/os.h"

void* osHeapAlloc(size_t size) { return malloc(size == 0 ? 1 : size); }
void* osHeapAllocZeroed(size_t size) { return calloc(size == 0 ? 1 : size, 1); }
void* osHeapRealloc(void* block, size_t size) { return realloc(block, size == 0 ? 1 : size); }
void osHeapFree(void* block) { free(block); }
