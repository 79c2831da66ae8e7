// POSIX implementation of the platform layer's time query by name.
#include <sys/stat.h>

#include "os/os.h"
#include "os/posix/posix_paths.h"

// Seconds from 1601-01-01 (the file-time epoch) to 1970-01-01.
const uint64_t EPOCH_DIFFERENCE_SECONDS = 11644473600ULL;
const uint64_t TICKS_PER_SECOND = 10000000;

bool osGetModificationTime(const char* name, const WideChar* wideName, uint64_t* fileTime) {
  char path[4 * NAME_CAPACITY];
  const bool converted = wideName != nullptr && wideName[0] != 0 ? wideToDiskPath(wideName, path, sizeof(path))
                                                                  : toDiskPath(name, path, sizeof(path));
  struct stat info;
  if (!converted || stat(path, &info) != 0) return false;
  *fileTime = (uint64_t(info.st_mtim.tv_sec) + EPOCH_DIFFERENCE_SECONDS) * TICKS_PER_SECOND +
              uint64_t(info.st_mtim.tv_nsec) / 100;
  return true;
}
