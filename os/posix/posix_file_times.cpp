// POSIX implementation of the platform layer's time queries by name.
#include <sys/stat.h>

#include "os/os.h"
#include "os/posix/posix_paths.h"

// Seconds from 1601-01-01 (the file-time epoch) to 1970-01-01.
const uint64_t EPOCH_DIFFERENCE_SECONDS = 11644473600ULL;
const uint64_t TICKS_PER_SECOND = 10000000;

// Takes the non-empty wide name, converted to a disk path, over the narrow one. False when the
// path does not fit or stat fails. stat follows links, so the times are those of the link's
// target.
static bool statByName(const char* name, const WideChar* wideName, struct stat* info) {
  char path[4 * NAME_CAPACITY];
  const bool converted = wideName != nullptr && wideName[0] != 0 ? wideToDiskPath(wideName, path, sizeof(path))
                                                                  : toDiskPath(name, path, sizeof(path));
  return converted && stat(path, info) == 0;
}

// Whole seconds become 10^7 units each and nanoseconds are cut down to 100 ns steps. For example,
// tv_sec 0 with tv_nsec 150 gives 116444736000000000 + 1.
static uint64_t fileTimeOf(const timespec& time) {
  return (uint64_t(time.tv_sec) + EPOCH_DIFFERENCE_SECONDS) * TICKS_PER_SECOND + uint64_t(time.tv_nsec) / 100;
}

bool osGetModificationTime(const char* name, const WideChar* wideName, uint64_t* fileTime) {
  struct stat info;
  if (!statByName(name, wideName, &info)) return false;
  *fileTime = fileTimeOf(info.st_mtim);
  return true;
}

bool osGetFileTimes(const char* name, const WideChar* wideName, uint64_t* creation, uint64_t* access,
                    uint64_t* modification) {
  struct stat info;
  if (!statByName(name, wideName, &info)) return false;
  *modification = fileTimeOf(info.st_mtim);
  *creation = *modification;
  *access = fileTimeOf(info.st_atim);
  return true;
}
