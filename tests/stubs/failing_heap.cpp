// The tests' heap: the C library's, failing on request.
#include <stdlib.h>

#include "os/os.h"
#include "tests/stubs/failure_injection.h"

static int32_t allocationsLeft = -1;

void failAllocationsAfter(int32_t allocations) { allocationsLeft = allocations; }

static bool allocationAllowed() {
  if (allocationsLeft < 0) return true;
  if (allocationsLeft == 0) return false;
  --allocationsLeft;
  return true;
}

void* osHeapAlloc(size_t size) { return allocationAllowed() ? malloc(size == 0 ? 1 : size) : nullptr; }

void* osHeapRealloc(void* block, size_t size) {
  return allocationAllowed() ? realloc(block, size == 0 ? 1 : size) : nullptr;
}

void osHeapFree(void* block) { free(block); }
