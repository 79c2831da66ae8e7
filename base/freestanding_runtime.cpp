// What the compiler expects from a C/C++ runtime, for the module, which links none:
// the mem* routines it may emit calls to, and operator new/delete over the process heap.
// Only the module links this file; everything else uses the system's runtime.
#include "base/memory.h"

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
  unsigned char* to = static_cast<unsigned char*>(destination);
  const unsigned char* from = static_cast<const unsigned char*>(source);
  while (count-- != 0) *to++ = *from++;
  return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
  unsigned char* to = static_cast<unsigned char*>(destination);
  const unsigned char* from = static_cast<const unsigned char*>(source);
  if (to < from) {
    while (count-- != 0) *to++ = *from++;
  } else {
    while (count != 0) {
      --count;
      to[count] = from[count];
    }
  }
  return destination;
}

void* memset(void* destination, int value, size_t count) {
  unsigned char* to = static_cast<unsigned char*>(destination);
  while (count-- != 0) *to++ = static_cast<unsigned char>(value);
  return destination;
}

int memcmp(const void* a, const void* b, size_t count) {
  const unsigned char* left = static_cast<const unsigned char*>(a);
  const unsigned char* right = static_cast<const unsigned char*>(b);
  for (; count != 0; --count, ++left, ++right) {
    if (*left != *right) return *left < *right ? -1 : 1;
  }
  return 0;
}

// Called for pure virtual functions; never reached in a correct program.
void __cxa_pure_virtual() {
  for (;;) {
  }
}

}  // extern "C"

void* operator new(size_t size) { return memAlloc(size); }
void* operator new[](size_t size) { return memAlloc(size); }
void operator delete(void* block) noexcept { memFree(block); }
void operator delete[](void* block) noexcept { memFree(block); }
void operator delete(void* block, size_t) noexcept { memFree(block); }
void operator delete[](void* block, size_t) noexcept { memFree(block); }
