// Heap wrappers over the platform heap, with a failure hook for tests.
#include "base/memory.h"

#include "os/os.h"

static int32_t failAfter = -1;

static bool allocationAllowed() {
  if (failAfter < 0) return true;
  if (failAfter == 0) return false;
  --failAfter;
  return true;
}

void* memAlloc(size_t size) {
  if (!allocationAllowed()) return nullptr;
  return osHeapAlloc(size);
}

void memFree(void* block) {
  if (block != nullptr) osHeapFree(block);
}

void* memRealloc(void* block, size_t size) {
  if (block == nullptr) return memAlloc(size);
  if (!allocationAllowed()) return nullptr;
  return osHeapRealloc(block, size);
}

void memSetFailAfter(int32_t allocations) { failAfter = allocations; }

uint32_t grownCapacity(uint32_t capacity, uint32_t needed) {
  const uint32_t grown = capacity + capacity / 4 + 32;
  return grown > needed ? grown : needed;
}
