// POSIX implementation of the platform layer's open files and services by name.
//
// Names: a non-empty wide name is taken (POSIX always has "wide calls") and converted from
// UTF-16 to UTF-8; otherwise the narrow name, which is UTF-8 already. Either way '\' becomes
// '/' (os/posix/posix_paths.h). Errors are mapped onto the Win32 numbers of os/os.h.
//
// Where POSIX differs from Windows, the core's expectations win:
// - READONLY is a file without any write permission bit. Like Windows, a read-only file
//   cannot be opened for writing, created over or deleted, even by root; the core clears
//   the attribute first where it means to. Folders keep no READONLY (as on Windows, where
//   it does not stop new entries); HIDDEN and SYSTEM are not kept at all.
// - ARCHIVE is reported for every entry that is not a folder.
// - Folders cannot be opened as files (Windows refuses them without backup semantics).
// - Sharing modes are not enforced: POSIX has no mandatory locks.
// - The creation time cannot be set; it is ignored.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/os.h"
#include "os/posix/posix_errors.h"
#include "os/posix/posix_paths.h"

namespace {

// Room for a 1023-unit wide name in UTF-8 (up to three bytes a unit) with its terminator.
const int DISK_PATH_CAPACITY = 4 * NAME_CAPACITY;

// Win32 numbers not named in os.h.
const uint32_t ERROR_TOO_MANY_OPEN_FILES = 4;
const uint32_t ERROR_INVALID_HANDLE = 6;
const uint32_t ERROR_GEN_FAILURE = 31;
const uint32_t ERROR_INVALID_PARAMETER = 87;
const uint32_t ERROR_NEGATIVE_SEEK = 131;
const uint32_t ERROR_FILENAME_EXCED_RANGE = 206;

// Any write permission bit: their absence is the READONLY attribute.
const mode_t WRITE_BITS = S_IWUSR | S_IWGRP | S_IWOTH;

// 1970-01-01 in file-time units (100 ns since 1601-01-01).
const int64_t UNIX_EPOCH_FILE_TIME = 116444736000000000LL;
const int64_t FILE_TIME_UNITS_PER_SECOND = 10000000;
const int64_t NANOSECONDS_PER_FILE_TIME_UNIT = 100;

int descriptorOf(OsHandle handle) { return int(handle); }

void setError(uint32_t error) { osSetLastError(error); }

// errno to the Win32 number. ENOENT is "file not found" only when the folder that should
// hold the entry exists, else "path not found", as Windows distinguishes them.
uint32_t errorOf(int code, const char* path) {
  switch (code) {
    case ENOENT: {
      if (path == nullptr) return OS_ERROR_FILE_NOT_FOUND;
      char parent[DISK_PATH_CAPACITY];
      snprintf(parent, sizeof(parent), "%s", path);
      char* const slash = strrchr(parent, '/');
      if (slash == nullptr) return OS_ERROR_FILE_NOT_FOUND;
      slash[slash == parent ? 1 : 0] = 0;
      struct stat info;
      const bool parentIsFolder = stat(parent, &info) == 0 && S_ISDIR(info.st_mode);
      return parentIsFolder ? OS_ERROR_FILE_NOT_FOUND : OS_ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR:
      return OS_ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return OS_ERROR_ACCESS_DENIED;
    case EBUSY:
    case ETXTBSY:
      return OS_ERROR_SHARING_VIOLATION;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return OS_ERROR_DISK_FULL;
    case EEXIST:
    case ENOTEMPTY:
      return OS_ERROR_ALREADY_EXISTS;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    default:
      return ERROR_GEN_FAILURE;
  }
}


// The disk path of a name pair; false (with an error set) when there is no name or it
// does not fit.
bool diskPathOf(const char* name, const WideChar* wideName, char* out) {
  bool fits;
  if (wideName != nullptr && wideName[0] != 0 && osUseWideCalls()) {
    fits = wideToDiskPath(wideName, out, DISK_PATH_CAPACITY);
  } else if (name != nullptr) {
    fits = toDiskPath(name, out, DISK_PATH_CAPACITY);
  } else {
    setError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!fits) setError(ERROR_FILENAME_EXCED_RANGE);
  return fits;
}

bool isReadOnly(const struct stat& info) {
  return !S_ISDIR(info.st_mode) && (info.st_mode & WRITE_BITS) == 0;
}

// An existing read-only file refuses writers, as on Windows.
bool refusesWriting(const char* path) {
  struct stat info;
  if (stat(path, &info) != 0 || !isReadOnly(info)) return false;
  setError(OS_ERROR_ACCESS_DENIED);
  return true;
}

// The process's file-creation mask, read once: reading it means setting it and back, and
// nothing in the program changes it.
mode_t creationMask() {
  static bool known = false;
  static mode_t mask = 0;
  if (!known) {
    mask = umask(0);
    umask(mask);
    known = true;
  }
  return mask;
}

// Write bits for a file made writable again: those the process would give a new file.
mode_t writeBitsForNewFiles() {
  const mode_t bits = WRITE_BITS & ~creationMask();
  return bits != 0 ? bits : S_IWUSR;
}

// Opens with retries after signals; the error is set on failure.
int openRetrying(const char* path, int flags) {
  int descriptor;
  do {
    descriptor = open(path, flags | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) setErrnoError(path);
  return descriptor;
}

// A folder opened for writing fails in open itself (EISDIR); one opened for reading is
// refused here, as Windows refuses to open folders as files.
OsHandle openDescriptor(const char* path, int flags) {
  const int descriptor = openRetrying(path, flags);
  if (descriptor < 0) return OS_INVALID_HANDLE;
  struct stat info;
  if ((flags & O_ACCMODE) == O_RDONLY && fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(descriptor);
    setError(OS_ERROR_ACCESS_DENIED);
    return OS_INVALID_HANDLE;
  }
  return OsHandle(descriptor);
}

// A file time as a timespec, flooring towards the past for times before 1970.
bool timespecOf(uint64_t fileTime, timespec* out) {
  if (fileTime > uint64_t(INT64_MAX)) {
    setError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const int64_t units = int64_t(fileTime) - UNIX_EPOCH_FILE_TIME;
  int64_t seconds = units / FILE_TIME_UNITS_PER_SECOND;
  int64_t rest = units % FILE_TIME_UNITS_PER_SECOND;
  if (rest < 0) {
    rest += FILE_TIME_UNITS_PER_SECOND;
    --seconds;
  }
  out->tv_sec = time_t(seconds);
  out->tv_nsec = long(rest * NANOSECONDS_PER_FILE_TIME_UNIT);
  return true;
}

// The access and modification entries of a utimensat/futimens request; absent times are
// left alone. False when a time cannot be expressed.
bool timesRequestOf(const uint64_t* access, const uint64_t* modification, timespec* times) {
  times[0].tv_sec = times[1].tv_sec = 0;
  times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
  if (access != nullptr && !timespecOf(*access, &times[0])) return false;
  if (modification != nullptr && !timespecOf(*modification, &times[1])) return false;
  return true;
}

}  // namespace

void setErrnoError(const char* path) { setError(errorOf(errno, path)); }

// ---- Open files ---------------------------------------------------------------------------

OsHandle osOpenFile(const char* name, const WideChar* wideName, bool forUpdate, bool shareWrite) {
  static_cast<void>(shareWrite);  // no sharing modes on POSIX
  char path[DISK_PATH_CAPACITY];
  if (!diskPathOf(name, wideName, path)) return OS_INVALID_HANDLE;
  if (forUpdate && refusesWriting(path)) return OS_INVALID_HANDLE;
  return openDescriptor(path, forUpdate ? O_RDWR : O_RDONLY);
}

// A link at the name gives way to the new file, as tar does it: writing through it would
// change or create its target, wherever that is. O_NOFOLLOW makes a link put there after
// the removal fail the creation instead of being followed.
OsHandle osCreateFile(const char* name, const WideChar* wideName) {
  char path[DISK_PATH_CAPACITY];
  if (!diskPathOf(name, wideName, path)) return OS_INVALID_HANDLE;
  struct stat info;
  if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode) && unlink(path) != 0) {
    setErrnoError(path);
    return OS_INVALID_HANDLE;
  }
  if (refusesWriting(path)) return OS_INVALID_HANDLE;
  return openDescriptor(path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW);
}

// O_EXCL fails on every existing name, links included, so nothing that is there already
// is opened, truncated or followed, and a new file needs no look at its name first.
OsHandle osCreateNewFile(const char* name, const WideChar* wideName) {
  char path[DISK_PATH_CAPACITY];
  if (!diskPathOf(name, wideName, path)) return OS_INVALID_HANDLE;
  const int descriptor = openRetrying(path, O_RDWR | O_CREAT | O_EXCL);
  return descriptor < 0 ? OS_INVALID_HANDLE : OsHandle(descriptor);
}

bool osCloseHandle(OsHandle handle) {
  if (close(descriptorOf(handle)) == 0) return true;
  setErrnoError(nullptr);
  return false;
}

int32_t osReadFile(OsHandle handle, void* buffer, int32_t count) {
  if (count < 0) {
    setError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  for (;;) {
    const ssize_t got = read(descriptorOf(handle), buffer, size_t(count));
    if (got >= 0) return int32_t(got);
    if (errno != EINTR) break;
  }
  setErrnoError(nullptr);
  return -1;
}

bool osSeekFile(OsHandle handle, int64_t offset, int origin, int64_t* newPosition) {
  static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2) {
    setError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const off_t position = lseek(descriptorOf(handle), off_t(offset), whence[origin]);
  if (position < 0) {
    setError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : errorOf(errno, nullptr));
    return false;
  }
  if (newPosition != nullptr) *newPosition = int64_t(position);
  return true;
}

bool osTruncateFile(OsHandle handle) {
  const int descriptor = descriptorOf(handle);
  const off_t position = lseek(descriptor, 0, SEEK_CUR);
  if (position >= 0 && ftruncate(descriptor, position) == 0) return true;
  setErrnoError(nullptr);
  return false;
}

int osFileType(OsHandle handle) {
  struct stat info;
  if (fstat(descriptorOf(handle), &info) != 0) {
    setErrnoError(nullptr);
    return 0;
  }
  if (S_ISCHR(info.st_mode)) return OS_FILE_TYPE_CHAR;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return OS_FILE_TYPE_PIPE;
  return OS_FILE_TYPE_DISK;
}

bool osSetFileTimes(OsHandle handle, const uint64_t* creation, const uint64_t* access,
                    const uint64_t* modification) {
  static_cast<void>(creation);  // POSIX keeps no settable creation time
  timespec times[2];
  if (!timesRequestOf(access, modification, times)) return false;
  if (futimens(descriptorOf(handle), times) == 0) return true;
  setErrnoError(nullptr);
  return false;
}

bool osSetFileTimesByName(const char* name, const WideChar* wideName, const uint64_t* creation,
                          const uint64_t* access, const uint64_t* modification) {
  static_cast<void>(creation);
  char path[DISK_PATH_CAPACITY];
  timespec times[2];
  if (!diskPathOf(name, wideName, path) || !timesRequestOf(access, modification, times)) {
    return false;
  }
  if (utimensat(AT_FDCWD, path, times, 0) == 0) return true;
  setErrnoError(path);
  return false;
}

// ---- Services by name ---------------------------------------------------------------------

uint32_t osGetAttributes(const char* name, const WideChar* wideName) {
  char path[DISK_PATH_CAPACITY];
  if (!diskPathOf(name, wideName, path)) return OS_INVALID_ATTRIBUTES;
  struct stat info;
  if (stat(path, &info) != 0) {
    const int statError = errno;
    // A link to nothing still takes its name: creating a file there would create its target.
    if (lstat(path, &info) == 0) return OS_ATTRIBUTE_ARCHIVE;
    errno = statError;
    setErrnoError(path);
    return OS_INVALID_ATTRIBUTES;
  }
  if (S_ISDIR(info.st_mode)) return OS_ATTRIBUTE_DIRECTORY;
  return OS_ATTRIBUTE_ARCHIVE | (isReadOnly(info) ? OS_ATTRIBUTE_READONLY : 0);
}

// Only READONLY of a file is kept, as its write permission bits.
bool osSetAttributes(const char* name, const WideChar* wideName, uint32_t attributes) {
  char path[DISK_PATH_CAPACITY];
  if (!diskPathOf(name, wideName, path)) return false;
  struct stat info;
  if (stat(path, &info) != 0) {
    setErrnoError(path);
    return false;
  }
  if (S_ISDIR(info.st_mode)) return true;
  const mode_t permissions = info.st_mode & 07777;
  mode_t wanted = permissions & ~WRITE_BITS;
  if ((attributes & OS_ATTRIBUTE_READONLY) == 0) {
    wanted = (permissions & WRITE_BITS) != 0 ? permissions : permissions | writeBitsForNewFiles();
  }
  if (wanted == permissions || chmod(path, wanted) == 0) return true;
  setErrnoError(path);
  return false;
}

// A new file has 0666 less the creation mask (a folder's default access list may give it
// other bits; its owner keeps them). With a write bit left it is already what a file
// without READONLY must be; READONLY needs its actual bits, which chmod replaces whole.
bool osSetNewFileAttributes(const char* name, const WideChar* wideName, uint32_t attributes) {
  const bool writable = (WRITE_BITS & ~creationMask()) != 0;
  if ((attributes & OS_ATTRIBUTE_READONLY) == 0 && writable) return true;
  return osSetAttributes(name, wideName, attributes);
}

bool osDeleteFile(const char* name, const WideChar* wideName) {
  char path[DISK_PATH_CAPACITY];
  if (!diskPathOf(name, wideName, path)) return false;
  struct stat info;
  if (lstat(path, &info) == 0 && (S_ISDIR(info.st_mode) || isReadOnly(info))) {
    setError(OS_ERROR_ACCESS_DENIED);
    return false;
  }
  if (unlink(path) == 0) return true;
  setErrnoError(path);
  return false;
}

bool osCreateDirectory(const char* name, const WideChar* wideName) {
  char path[DISK_PATH_CAPACITY];
  if (!diskPathOf(name, wideName, path)) return false;
  if (mkdir(path, 0777) == 0) return true;
  // A missing parent is always "path not found" here, as CreateDirectory reports it.
  setError(errno == ENOENT ? OS_ERROR_PATH_NOT_FOUND : errorOf(errno, path));
  return false;
}

bool osMoveFile(const char* from, const char* to) {
  char source[DISK_PATH_CAPACITY];
  char target[DISK_PATH_CAPACITY];
  if (!diskPathOf(from, nullptr, source) || !diskPathOf(to, nullptr, target)) return false;
  struct stat info;
  if (lstat(target, &info) == 0) {
    setError(OS_ERROR_ALREADY_EXISTS);
    return false;
  }
  if (rename(source, target) == 0) return true;
  setErrnoError(source);
  return false;
}

// POSIX names are case-sensitive and have no 8.3 alias: the long name is the name part as
// given and the short name is empty.
bool osFindNames(const char* name, char* longName, char* shortName, int capacity) {
  char path[DISK_PATH_CAPACITY];
  if (!diskPathOf(name, nullptr, path)) return false;
  struct stat info;
  if (lstat(path, &info) != 0) {
    setErrnoError(path);
    return false;
  }
  if (capacity <= 0) return false;
  const char* const slash = strrchr(path, '/');
  snprintf(longName, size_t(capacity), "%s", slash != nullptr ? slash + 1 : path);
  shortName[0] = 0;
  return true;
}
