// A stand-in for a library planted beside a downloaded installer. When any program loads
// it, it leaves a file named "planted_library_loaded" next to itself, which the test looks
// for: the module must load its libraries from the system folder and never see this one.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  char marker[MAX_PATH + 32];
  const DWORD length = GetModuleFileNameA(instance, marker, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return TRUE;
  char* cut = marker + length;
  while (cut > marker && cut[-1] != '\\') --cut;
  lstrcpyA(cut, "planted_library_loaded");
  const HANDLE file = CreateFileA(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return TRUE;
}
