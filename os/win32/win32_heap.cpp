// Win32 implementation of the platform layer's heap: the process heap, in a file of its own
// so that test programs can link a heap that fails on request in its place.
#include <windows.h>

#include "os/os.h"

void* osHeapAlloc(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }
void* osHeapAllocZeroed(size_t size) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size); }
void* osHeapRealloc(void* block, size_t size) { return HeapReAlloc(GetProcessHeap(), 0, block, size); }
void osHeapFree(void* block) { HeapFree(GetProcessHeap(), 0, block); }
