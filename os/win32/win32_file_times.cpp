// Win32 implementation of the platform layer's time queries by name.
#include <windows.h>

#include "os/os.h"

static bool attributeDataOf(const char* name, const WideChar* wideName, WIN32_FILE_ATTRIBUTE_DATA* data) {
  if (osUseWideCalls() && wideName != nullptr && wideName[0] != 0) {
    return GetFileAttributesExW(reinterpret_cast<const wchar_t*>(wideName), GetFileExInfoStandard, data) != 0;
  }
  return GetFileAttributesExA(name, GetFileExInfoStandard, data) != 0;
}

static uint64_t valueOf(const FILETIME& time) { return uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime; }

bool osGetModificationTime(const char* name, const WideChar* wideName, uint64_t* fileTime) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!attributeDataOf(name, wideName, &data)) return false;
  *fileTime = valueOf(data.ftLastWriteTime);
  return true;
}

bool osGetFileTimes(const char* name, const WideChar* wideName, uint64_t* creation, uint64_t* access,
                    uint64_t* modification) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!attributeDataOf(name, wideName, &data)) return false;
  *creation = valueOf(data.ftCreationTime);
  *access = valueOf(data.ftLastAccessTime);
  *modification = valueOf(data.ftLastWriteTime);
  return true;
}
