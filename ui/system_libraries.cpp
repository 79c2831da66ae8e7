// Loading system libraries by their full path in the system folder.
#include "ui/system_libraries.h"

#include "base/strings.h"

HMODULE loadSystemLibrary(const char* fileName) {
  char path[MAX_PATH + 1];
  const UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length + 1 + strLength(fileName) >= MAX_PATH) return nullptr;
  path[length] = '\\';
  strCopy(path + length + 1, fileName);
  return LoadLibraryA(path);
}
