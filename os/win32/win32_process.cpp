// Win32 implementation of the platform layer's process and error services.
#include <windows.h>

#include "os/os.h"

uint32_t osTickCount() { return GetTickCount(); }

bool osProgramFileName(char* name, int capacity) {
  if (capacity <= 0) return false;
  const DWORD length = GetModuleFileNameA(nullptr, name, DWORD(capacity));
  // A name that does not fit comes back cut to the capacity.
  return length > 0 && length < DWORD(capacity);
}

void osExitProcess(int code) {
  ExitProcess(UINT(code));
  for (;;) {
  }
}

uint32_t osLastError() { return GetLastError(); }
void osSetLastError(uint32_t error) { SetLastError(error); }

// Computed once: the NT family (platform id 2) has the wide file functions.
bool osUseWideCalls() {
  // 0 until asked (so it needs no initialised data), then 1 for the 95 family, 2 for NT.
  static int family = 0;
  if (family == 0) {
    OSVERSIONINFOA info;
    info.dwOSVersionInfoSize = sizeof(info);
    family = GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT ? 2 : 1;
  }
  return family == 2;
}
