// Win32 implementation of the platform layer's time query by name.
#include <windows.h>

#include "os/os.h"

bool osGetModificationTime(const char* name, const WideChar* wideName, uint64_t* fileTime) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  BOOL found;
  if (osUseWideCalls() && wideName != nullptr && wideName[0] != 0) {
    found = GetFileAttributesExW(reinterpret_cast<const wchar_t*>(wideName), GetFileExInfoStandard, &data);
  } else {
    found = GetFileAttributesExA(name, GetFileExInfoStandard, &data);
  }
  if (!found) return false;
  *fileTime = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
  return true;
}
