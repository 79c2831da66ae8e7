// Win32 implementation of the platform layer's time queries by name.
#include <windows.h>

#include "os/os.h"
#include "os/win32/win32_long_names.h"

// Uses the W call when wideCallName yields a name, and otherwise the A call with the narrow name.
// A missing narrow name returns false without calling the system.
static bool attributeDataOf(const char* name, const WideChar* wideName, WIN32_FILE_ATTRIBUTE_DATA* data) {
  if (const wchar_t* const wide = wideCallName(name, wideName, 0)) {
    return GetFileAttributesExW(wide, GetFileExInfoStandard, data) != 0;
  }
  return name != nullptr && GetFileAttributesExA(name, GetFileExInfoStandard, data) != 0;
}

// Joins the two 32-bit halves into one count, high word first.
static uint64_t valueOf(const FILETIME& time) { return uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime; }

bool osGetModificationTime(const char* name, const WideChar* wideName, uint64_t* fileTime) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!attributeDataOf(name, wideName, &data)) return false;
  *fileTime = valueOf(data.ftLastWriteTime);
  return true;
}

// All three times come from one attribute query. On failure none of the outputs is written.
bool osGetFileTimes(const char* name, const WideChar* wideName, uint64_t* creation, uint64_t* access,
                    uint64_t* modification) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!attributeDataOf(name, wideName, &data)) return false;
  *creation = valueOf(data.ftCreationTime);
  *access = valueOf(data.ftLastAccessTime);
  *modification = valueOf(data.ftLastWriteTime);
  return true;
}
