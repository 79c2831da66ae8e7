// Loading system libraries by their full path in the system folder.
#include "ui/system_libraries.h"

#include "base/strings.h"

HMODULE loadSystemLibrary(const char* fileName) {
  char path[MAX_PATH + 1];
  const UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length + 1 + strLength(fileName) >= MAX_PATH) return nullptr;
  path[length] = '\\';
  strCopy(path + length + 1, fileName);
  // The library's own imports are then searched from the system folder too, not from the
  // installer's folder.
  return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// Systems that know SetDefaultDllDirectories (Windows 8, and 7 with its update) then search
// only the system folder for every library loaded later by name, also those that system
// libraries load for themselves; older systems at least leave out the current folder.
void restrictLibrarySearch() {
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  const auto setDefault = systemFunction<BOOL(WINAPI*)(DWORD)>(kernel, "SetDefaultDllDirectories");
  if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  const auto setDirectory = systemFunction<BOOL(WINAPI*)(LPCSTR)>(kernel, "SetDllDirectoryA");
  if (setDirectory != nullptr) setDirectory("");
}
