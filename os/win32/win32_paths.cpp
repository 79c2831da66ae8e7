// Win32 implementation of the platform layer's full path names.
#include <windows.h>

#include "os/os.h"

bool osSetCurrentFolder(const char* name) { return SetCurrentDirectoryA(name) != FALSE; }

bool osFullPathName(const char* name, char* out, int capacity) {
  if (capacity <= 0) return false;
  const DWORD length = GetFullPathNameA(name, DWORD(capacity), out, nullptr);
  return length != 0 && length < DWORD(capacity);
}
