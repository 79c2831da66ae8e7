// The tests' heap: the C library's, failing on request, and placing blocks of one chosen
// size right before an inaccessible page on request.
#include <stdlib.h>

#include "os/os.h"
#include "tests/stubs/failure_injection.h"
#include "tests/unpack/guarded_memory.h"

static int32_t allocationsLeft = -1;
static size_t guardedSize = 0;
// Guarded blocks alive at once; a test guards a handful at most.
const int GUARDED_SLOTS = 8;
static GuardedMemory* guarded[GUARDED_SLOTS];

void failAllocationsAfter(int32_t allocations) { allocationsLeft = allocations; }

void guardAllocationsOfSize(size_t size) { guardedSize = size; }

static bool allocationAllowed() {
  if (allocationsLeft < 0) return true;
  if (allocationsLeft == 0) return false;
  --allocationsLeft;
  return true;
}

static void* allocateGuarded(size_t size) {
  for (GuardedMemory*& slot : guarded) {
    if (slot != nullptr) continue;
    slot = new GuardedMemory(size);
    return slot->data();
  }
  return nullptr;
}

void* osHeapAlloc(size_t size) {
  if (!allocationAllowed()) return nullptr;
  if (guardedSize != 0 && size == guardedSize) return allocateGuarded(size);
  return malloc(size == 0 ? 1 : size);
}

void* osHeapAllocZeroed(size_t size) {
  if (!allocationAllowed()) return nullptr;
  if (guardedSize != 0 && size == guardedSize) return allocateGuarded(size);  // zero-filled too
  return calloc(size == 0 ? 1 : size, 1);
}

void* osHeapRealloc(void* block, size_t size) {
  return allocationAllowed() ? realloc(block, size == 0 ? 1 : size) : nullptr;
}

void osHeapFree(void* block) {
  for (GuardedMemory*& slot : guarded) {
    if (slot == nullptr || slot->data() != block) continue;
    delete slot;
    slot = nullptr;
    return;
  }
  free(block);
}
