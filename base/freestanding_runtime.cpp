// What the compiler expects from a C/C++ runtime, for the module, which links none:
// the mem* routines it may emit calls to, and operator new/delete over the process heap.
// Only the module links this file; everything else uses the system's runtime.
#include "base/memory.h"

extern "C" {

// The module runs only on x86 processors, where the string instructions copy and fill
// whole cache lines at a time on every processor of the last decade, in a few bytes of code.
void* memcpy(void* destination, const void* source, size_t count) {
  void* to = destination;
  asm volatile("rep movsb" : "+D"(to), "+S"(source), "+c"(count) : : "memory");
  return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
  const unsigned char* from = static_cast<const unsigned char*>(source);
  unsigned char* to = static_cast<unsigned char*>(destination);
  if (to <= from || to >= from + count) return memcpy(destination, source, count);
  // An overlap with the target above the source is copied from the end down.
  const unsigned char* fromLast = from + count - 1;
  unsigned char* toLast = to + count - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(toLast), "+S"(fromLast), "+c"(count) : : "memory");
  return destination;
}

void* memset(void* destination, int value, size_t count) {
  void* to = destination;
  asm volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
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
