// The platform layer: the only door from the portable core to the operating system.
// os/win32/ implements it with the real Win32 calls, os/posix/ with POSIX; CMake links one.
//
// Conventions shared by both implementations:
// - Narrow names are in the system's ANSI code page (UTF-8 on POSIX). Inside the core the
//   path separator is '\'; the POSIX layer turns it into '/' on disk.
// - Wide names are UTF-16 (WideChar). A name-taking call uses the wide name when
//   osUseWideCalls() is true and the wide name is non-null and non-empty, else the narrow one.
//   On Windows the wide calls take the narrow name converted when there is no wide one, as
//   "\\?\" + full path: names like CON or "trail. " are then ordinary files and paths may be
//   longer than 260 characters. Such names must be tidy (no '/', no "." or ".." components);
//   others keep the system's plain path rules.
// - Failures leave a Win32 error number in osLastError() (POSIX maps errno onto the same
//   numbers: 2 file not found, 3 path not found, 5 access denied, 32 sharing violation,
//   112 disk full, 183 already exists), so the core decides the same way on both systems.
// - File times are 64-bit counts of 100 ns since 1601-01-01 UTC (the FILETIME scale).
#pragma once

#include "base/types.h"

// Win32 error numbers the core tests for.
const uint32_t OS_ERROR_FILE_NOT_FOUND = 2;
const uint32_t OS_ERROR_PATH_NOT_FOUND = 3;
const uint32_t OS_ERROR_ACCESS_DENIED = 5;
const uint32_t OS_ERROR_SHARING_VIOLATION = 32;
const uint32_t OS_ERROR_DISK_FULL = 112;
const uint32_t OS_ERROR_ALREADY_EXISTS = 183;

// Win32 attribute bits; POSIX keeps READONLY as the absence of write permission and
// DIRECTORY from the file type, and reports ARCHIVE for every regular file.
const uint32_t OS_ATTRIBUTE_READONLY = 0x01;
const uint32_t OS_ATTRIBUTE_HIDDEN = 0x02;
const uint32_t OS_ATTRIBUTE_SYSTEM = 0x04;
const uint32_t OS_ATTRIBUTE_DIRECTORY = 0x10;
const uint32_t OS_ATTRIBUTE_ARCHIVE = 0x20;
const uint32_t OS_INVALID_ATTRIBUTES = 0xFFFFFFFF;

// ---- Process, memory, time ------------------------------------------------------------

void* osHeapAlloc(size_t size);
// Memory that reads as zeros; large blocks come from the system already zeroed, so their
// pages are touched only when used.
void* osHeapAllocZeroed(size_t size);
void* osHeapRealloc(void* block, size_t size);
void osHeapFree(void* block);

// Milliseconds since some fixed start, wrapping at 2^32 (GetTickCount).
uint32_t osTickCount();
// Ends the process at once with the given exit code.
[[noreturn]] void osExitProcess(int code);

uint32_t osLastError();
void osSetLastError(uint32_t error);

// True on the NT family (always on POSIX): selects the wide calls when a wide name exists.
bool osUseWideCalls();

// The full name of the running program's own file (the self-extracting module finds its
// archive there); capacity counts bytes with the terminator. False when it does not fit.
bool osProgramFileName(char* name, int capacity);

// ---- Open files ---------------------------------------------------------------------------

typedef intptr_t OsHandle;
const OsHandle OS_INVALID_HANDLE = -1;

const int OS_FILE_TYPE_DISK = 1;
const int OS_FILE_TYPE_CHAR = 2;
const int OS_FILE_TYPE_PIPE = 3;

// Opens an existing file for reading (and writing with forUpdate). shareWrite lets other
// writers in. Returns OS_INVALID_HANDLE on failure.
OsHandle osOpenFile(const char* name, const WideChar* wideName, bool forUpdate, bool shareWrite);
// Creates or truncates a file for reading and writing, not shared for writing. On POSIX a
// symbolic link at the name is replaced by the new file, never written through.
OsHandle osCreateFile(const char* name, const WideChar* wideName);
// Creates a file for reading and writing, not shared for writing, only where the name is
// free: an existing file, folder, device or link (even a dangling one) of that name is left
// alone and the call fails with OS_ERROR_ALREADY_EXISTS. On success the handle is a new,
// empty file on a disk with the attributes the system gives new files.
OsHandle osCreateNewFile(const char* name, const WideChar* wideName);
bool osCloseHandle(OsHandle handle);
// Bytes read (0 at the end), or -1 on failure.
int32_t osReadFile(OsHandle handle, void* buffer, int32_t count);
// Writes count bytes in one request; *written gets what the system accepted.
bool osWriteFile(OsHandle handle, const void* buffer, int32_t count, int32_t* written);
// origin: 0 start, 1 current position, 2 end. *newPosition (may be null) gets the result.
bool osSeekFile(OsHandle handle, int64_t offset, int origin, int64_t* newPosition);
// Ends the file at the current position.
bool osTruncateFile(OsHandle handle);
// One of OS_FILE_TYPE_*; 0 when unknown.
int osFileType(OsHandle handle);
// Sets the times that are non-null (FILETIME scale, UTC).
bool osSetFileTimes(OsHandle handle, const uint64_t* creation, const uint64_t* access,
                    const uint64_t* modification);
// Opens a file or folder by name for writing its times, sets the non-null times and closes it.
bool osSetFileTimesByName(const char* name, const WideChar* wideName, const uint64_t* creation,
                          const uint64_t* access, const uint64_t* modification);

// ---- Services by name -------------------------------------------------------------------

// OS_INVALID_ATTRIBUTES when the name does not exist; a link to nothing exists (as a file).
uint32_t osGetAttributes(const char* name, const WideChar* wideName);
bool osSetAttributes(const char* name, const WideChar* wideName, uint32_t attributes);
// osSetAttributes for a file that osCreateNewFile made and nothing has changed the
// attributes of since: where what it holds already is what is asked, nothing is called.
bool osSetNewFileAttributes(const char* name, const WideChar* wideName, uint32_t attributes);
bool osDeleteFile(const char* name, const WideChar* wideName);
// Creates one folder; fails with OS_ERROR_ALREADY_EXISTS when the name exists and with
// OS_ERROR_PATH_NOT_FOUND when the parent is missing.
bool osCreateDirectory(const char* name, const WideChar* wideName);
// Renames (narrow names, through the wide calls where the system has them); fails when the
// target exists.
bool osMoveFile(const char* from, const char* to);
// Looks an existing name up and gives its long and its automatic short (8.3) name; the
// short name is empty where the system has none (always on POSIX). False when absent.
bool osFindNames(const char* name, char* longName, char* shortName, int capacity);
// The last-write time of an existing file or folder (FILETIME scale, UTC).
bool osGetModificationTime(const char* name, const WideChar* wideName, uint64_t* fileTime);
// The creation, last-access and last-write times of an existing file or folder (FILETIME
// scale, UTC); POSIX has no creation time and gives the last-write time for it.
bool osGetFileTimes(const char* name, const WideChar* wideName, uint64_t* creation, uint64_t* access,
                    uint64_t* modification);
// Absolute form of a path; false on failure.
bool osFullPathName(const char* name, char* out, int capacity);
// Makes the folder the process's current folder; false (last error set) on failure.
bool osSetCurrentFolder(const char* name);

// ---- Security descriptors and alternate data streams ------------------------------------
// In a file of their own on each system, so test programs can link a recording double in
// their place.

// Parts of a security descriptor that osSetFileSecurity sets.
const uint32_t OS_SECURITY_OWNER = 0x1;
const uint32_t OS_SECURITY_GROUP = 0x2;
const uint32_t OS_SECURITY_DACL = 0x4;
const uint32_t OS_SECURITY_SACL = 0x8;

// Whether files here keep security descriptors and alternate data streams (name:stream):
// the NT family. Never on POSIX, nor on the 95 family.
bool osHasFileSecurity();
// Enables the process's privileges to restore security data (the one to set system access
// control lists, then the one to set any owner); true when the first was granted.
bool osEnableBackupPrivileges();
// Sets the parts (OS_SECURITY_*) of a self-relative security descriptor on a file.
bool osSetFileSecurity(const char* name, const WideChar* wideName, uint32_t information, const void* descriptor);

// ---- Local time ---------------------------------------------------------------------------

// A broken-down time as the system gives it (SYSTEMTIME fields, milliseconds dropped).
struct OsSystemTime {
  uint32_t year, month, weekday, day, hour, minute, second;
};

// UTC file time to local broken-down time; *localFileTime gets the local file time
// (both through the system's current local-time rules).
bool osFileTimeToLocal(uint64_t fileTime, OsSystemTime* local, uint64_t* localFileTime);
// Local broken-down time (whole seconds) to UTC file time.
bool osLocalToFileTime(const OsSystemTime* local, uint64_t* fileTime);
// The current UTC file time.
uint64_t osCurrentFileTime();

// ---- Character sets -----------------------------------------------------------------------

// True when the ANSI code page has characters of more than one byte.
bool osAnsiIsMultiByte();
// True when byte c starts a double-byte character of the ANSI code page (false for UTF-8).
bool osIsLeadByte(uint8_t c);
// ANSI to UTF-16 (size in units, with terminator); false on failure.
bool osAnsiToWide(const char* source, WideChar* destination, int size);
// UTF-16 to ANSI (size in bytes, with terminator); unmappable characters become '?'.
bool osWideToAnsi(const WideChar* source, char* destination, int size);
// UTF-16 to UTF-8 (size in bytes, with terminator); false on failure (also on systems that
// know no UTF-8, the first of the 95 family).
bool osWideToUtf8(const WideChar* source, char* destination, int size);
// OEM code page (437 on POSIX) to ANSI and back; destination holds `size` bytes and is
// always terminated. Source and destination may be the same buffer.
void osOemToAnsi(const char* source, char* destination, int size);
void osAnsiToOem(const char* source, char* destination, int size);
// Compares without case in the user's locale: 0 equal, negative when a sorts first.
// Counts are byte counts, or -1 for terminated strings.
int osCompareNoCase(const char* a, int countA, const char* b, int countB);
// Upper case of one ANSI character.
uint8_t osCharUpper(uint8_t c);
