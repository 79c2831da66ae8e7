// Heap wrappers over the platform heap. Tests make allocation fail with a heap of their own
// in place of the platform's.
#include "base/memory.h"

#include "os/os.h"

void* memAlloc(size_t size) { return osHeapAlloc(size); }

void* memAllocZeroed(size_t size) { return osHeapAllocZeroed(size); }

void memFree(void* block) {
  if (block != nullptr) osHeapFree(block);
}

void* memRealloc(void* block, size_t size) {
  if (block == nullptr) return memAlloc(size);
  return osHeapRealloc(block, size);
}

uint32_t grownCapacity(uint32_t capacity, uint32_t needed) {
  const uint32_t grown = capacity + capacity / 4 + 32;
  return grown > needed ? grown : needed;
}
