// Heap wrappers and the growable array. All core allocation goes through here so that the
// module uses the process heap and a test can make allocation fail.
#pragma once

#include "base/types.h"

// Uninitialised memory, or null on failure. Reports nothing.
void* memAlloc(size_t size);
// Memory that reads as zeros, or null on failure; for large blocks cheaper than clearing
// them, since the system hands out zeroed pages. Freed with memFree.
void* memAllocZeroed(size_t size);
// Frees memory from memAlloc/memRealloc; nothing for null.
void memFree(void* block);
// Resizes keeping contents; behaves as memAlloc for null. Null on failure (the old block stays valid).
void* memRealloc(void* block, size_t size);

// Reports "Not enough memory", closes and deletes half-written outputs and ends the process
// with exit code 8. Each program defines it beside its front end, as it alone decides how
// the process ends; declared here because every container of this layer needs it.
[[noreturn]] void reportOutOfMemory();

// Capacity after growing to at least `needed` elements: capacity + capacity / 4 + 32, or
// `needed` when that is larger. Shared by every growable container so growth is amortised.
uint32_t grownCapacity(uint32_t capacity, uint32_t needed);

// A growable array of plain elements (bytes, UTF-16 units, 32-bit numbers). Empty means
// null data and both counts 0. Elements are not constructed or destroyed.
template <typename T>
struct GrowArray {
  T* data;
  uint32_t size;
  uint32_t capacity;
};

template <typename T>
inline void arrayInit(GrowArray<T>* array) {
  array->data = nullptr;
  array->size = 0;
  array->capacity = 0;
}

// Adds `count` elements (uninitialised); reallocates by the growth rule when needed and ends
// the process through reportOutOfMemory when that fails.
template <typename T>
inline void arrayGrow(GrowArray<T>* array, uint32_t count) {
  const uint32_t needed = array->size + count;
  if (needed > array->capacity) {
    const uint32_t capacity = grownCapacity(array->capacity, needed);
    T* const grown = static_cast<T*>(memRealloc(array->data, size_t(capacity) * sizeof(T)));
    if (grown == nullptr) reportOutOfMemory();
    array->data = grown;
    array->capacity = capacity;
  }
  array->size = needed;
}

// Sets the number of elements; new ones are uninitialised, growth as arrayGrow.
template <typename T>
inline void arrayResize(GrowArray<T>* array, uint32_t size) {
  if (size > array->size) {
    arrayGrow(array, size - array->size);
  } else {
    array->size = size;
  }
}

template <typename T>
inline void arrayClear(GrowArray<T>* array) {
  memFree(array->data);
  arrayInit(array);
}

// Appends one element.
template <typename T>
inline void arrayPush(GrowArray<T>* array, const T& value) {
  arrayGrow(array, 1);
  array->data[array->size - 1] = value;
}
