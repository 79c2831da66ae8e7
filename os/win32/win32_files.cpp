// Win32 implementation of the platform layer's open files and services by name.
//
// On the NT family each name-taking call uses the W function with the name wideCallName
// gives (the wide name, or the narrow one converted, as "\\?\" + full path), else the A
// function with the narrow name. UTF-16 units are passed as wchar_t, which is 16 bits wide
// on Windows.
#include <windows.h>

#include "os/os.h"
#include "os/win32/win32_long_names.h"

static_assert(sizeof(wchar_t) == sizeof(WideChar), "wide names are passed through as wchar_t");

namespace {

HANDLE handleOf(OsHandle handle) { return reinterpret_cast<HANDLE>(handle); }

OsHandle osHandleOf(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? OS_INVALID_HANDLE : reinterpret_cast<OsHandle>(handle);
}

// A narrow call without a narrow name fails cleanly instead of passing null on.
bool hasNarrowName(const char* name) {
  if (name != nullptr) return true;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

HANDLE createFile(const char* name, const WideChar* wideName, DWORD access, DWORD share,
                  DWORD disposition, DWORD flags) {
  if (const wchar_t* const wide = wideCallName(name, wideName, 0)) {
    return CreateFileW(wide, access, share, nullptr, disposition, flags, nullptr);
  }
  if (!hasNarrowName(name)) return INVALID_HANDLE_VALUE;
  return CreateFileA(name, access, share, nullptr, disposition, flags, nullptr);
}

FILETIME fileTimeOf(uint64_t time) {
  FILETIME result;
  result.dwLowDateTime = DWORD(time);
  result.dwHighDateTime = DWORD(time >> 32);
  return result;
}

// SetFileTime with the present times; null pointers leave a time alone.
bool setTimes(HANDLE handle, const uint64_t* creation, const uint64_t* access,
              const uint64_t* modification) {
  FILETIME times[3];
  if (creation != nullptr) times[0] = fileTimeOf(*creation);
  if (access != nullptr) times[1] = fileTimeOf(*access);
  if (modification != nullptr) times[2] = fileTimeOf(*modification);
  return SetFileTime(handle, creation != nullptr ? &times[0] : nullptr,
                     access != nullptr ? &times[1] : nullptr,
                     modification != nullptr ? &times[2] : nullptr) != FALSE;
}

}  // namespace

// ---- Open files ---------------------------------------------------------------------------

OsHandle osOpenFile(const char* name, const WideChar* wideName, bool forUpdate, bool shareWrite) {
  const DWORD access = GENERIC_READ | (forUpdate ? GENERIC_WRITE : 0);
  const DWORD share = FILE_SHARE_READ | (shareWrite ? FILE_SHARE_WRITE : 0);
  return osHandleOf(
      createFile(name, wideName, access, share, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN));
}

OsHandle osCreateFile(const char* name, const WideChar* wideName) {
  return osHandleOf(
      createFile(name, wideName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, 0));
}

// A device name that still reaches a device (the 95 family's plain names) opens the device
// even here; that is no new file, so it is closed and the name reported as taken, as a
// taken file name is (CREATE_NEW says ERROR_FILE_EXISTS for it).
OsHandle osCreateNewFile(const char* name, const WideChar* wideName) {
  const HANDLE handle = createFile(name, wideName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW, 0);
  if (handle == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_EXISTS) SetLastError(ERROR_ALREADY_EXISTS);
    return OS_INVALID_HANDLE;
  }
  if (GetFileType(handle) == FILE_TYPE_DISK) return osHandleOf(handle);
  CloseHandle(handle);
  SetLastError(ERROR_ALREADY_EXISTS);
  return OS_INVALID_HANDLE;
}

bool osCloseHandle(OsHandle handle) { return CloseHandle(handleOf(handle)) != FALSE; }

int32_t osReadFile(OsHandle handle, void* buffer, int32_t count) {
  DWORD got = 0;
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!ReadFile(handleOf(handle), buffer, DWORD(count), &got, nullptr)) return -1;
  return int32_t(got);
}

// SetFilePointer rather than SetFilePointerEx, which the 95 family lacks. Its result is
// ambiguous for the low word 0xFFFFFFFF, so the last error decides.
bool osSeekFile(OsHandle handle, int64_t offset, int origin, int64_t* newPosition) {
  static_assert(FILE_BEGIN == 0 && FILE_CURRENT == 1 && FILE_END == 2, "origins are passed on");
  LONG high = LONG(offset >> 32);
  SetLastError(NO_ERROR);
  const DWORD low = SetFilePointer(handleOf(handle), LONG(uint32_t(offset)), &high, DWORD(origin));
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
  if (newPosition != nullptr) *newPosition = int64_t((uint64_t(uint32_t(high)) << 32) | low);
  return true;
}

bool osTruncateFile(OsHandle handle) { return SetEndOfFile(handleOf(handle)) != FALSE; }

int osFileType(OsHandle handle) {
  switch (GetFileType(handleOf(handle))) {
    case FILE_TYPE_DISK:
      return OS_FILE_TYPE_DISK;
    case FILE_TYPE_CHAR:
      return OS_FILE_TYPE_CHAR;
    case FILE_TYPE_PIPE:
      return OS_FILE_TYPE_PIPE;
    default:
      return 0;
  }
}

bool osSetFileTimes(OsHandle handle, const uint64_t* creation, const uint64_t* access,
                    const uint64_t* modification) {
  return setTimes(handleOf(handle), creation, access, modification);
}

// Backup semantics let CreateFile open a folder, whose times are set this way too.
bool osSetFileTimesByName(const char* name, const WideChar* wideName, const uint64_t* creation,
                          const uint64_t* access, const uint64_t* modification) {
  const HANDLE handle = createFile(name, wideName, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool success = setTimes(handle, creation, access, modification);
  CloseHandle(handle);
  return success;
}

// ---- Services by name ---------------------------------------------------------------------

uint32_t osGetAttributes(const char* name, const WideChar* wideName) {
  if (const wchar_t* const wide = wideCallName(name, wideName, 0)) return GetFileAttributesW(wide);
  if (!hasNarrowName(name)) return OS_INVALID_ATTRIBUTES;
  return GetFileAttributesA(name);
}

bool osSetAttributes(const char* name, const WideChar* wideName, uint32_t attributes) {
  if (const wchar_t* const wide = wideCallName(name, wideName, 0)) {
    return SetFileAttributesW(wide, attributes) != FALSE;
  }
  return hasNarrowName(name) && SetFileAttributesA(name, attributes) != FALSE;
}

// Windows sets attributes by name without looking them up first.
bool osSetNewFileAttributes(const char* name, const WideChar* wideName, uint32_t attributes) {
  return osSetAttributes(name, wideName, attributes);
}

bool osDeleteFile(const char* name, const WideChar* wideName) {
  if (const wchar_t* const wide = wideCallName(name, wideName, 0)) return DeleteFileW(wide) != FALSE;
  return hasNarrowName(name) && DeleteFileA(name) != FALSE;
}

bool osCreateDirectory(const char* name, const WideChar* wideName) {
  if (const wchar_t* const wide = wideCallName(name, wideName, 0)) {
    return CreateDirectoryW(wide, nullptr) != FALSE;
  }
  return hasNarrowName(name) && CreateDirectoryA(name, nullptr) != FALSE;
}

bool osMoveFile(const char* from, const char* to) {
  const wchar_t* const wideFrom = wideCallName(from, nullptr, 0);
  const wchar_t* const wideTo = wideCallName(to, nullptr, 1);
  if (wideFrom != nullptr && wideTo != nullptr) return MoveFileW(wideFrom, wideTo) != FALSE;
  return hasNarrowName(from) && hasNarrowName(to) && MoveFileA(from, to) != FALSE;
}

bool osFindNames(const char* name, char* longName, char* shortName, int capacity) {
  if (const wchar_t* const wide = wideCallName(name, nullptr, 0)) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(wide, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    // Characters the ANSI code page lacks become '?', and the caller's compare then fails.
    return WideCharToMultiByte(CP_ACP, 0, found.cFileName, -1, longName, capacity, nullptr, nullptr) != 0 &&
           WideCharToMultiByte(CP_ACP, 0, found.cAlternateFileName, -1, shortName, capacity, nullptr, nullptr) != 0;
  }
  if (!hasNarrowName(name)) return false;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(name, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  // lstrcpynA copies at most capacity - 1 characters and always terminates.
  lstrcpynA(longName, found.cFileName, capacity);
  lstrcpynA(shortName, found.cAlternateFileName, capacity);
  return true;
}
