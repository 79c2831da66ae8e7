// POSIX implementation of the platform layer's process and error services.
#include <errno.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "os/os.h"
#include "os/posix/posix_paths.h"

static uint32_t lastError = 0;

// The kernel's link to the running program, in the disk's form; the core's uses '\'.
bool osProgramFileName(char* name, int capacity) {
  char diskName[4 * NAME_CAPACITY];
  const ssize_t length = readlink("/proc/self/exe", diskName, sizeof(diskName));
  if (length <= 0 || size_t(length) >= sizeof(diskName)) return false;
  diskName[length] = 0;
  return fromDiskPath(diskName, name, capacity);
}

uint32_t osTickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint32_t(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000);
}

void osExitProcess(int code) { _exit(code & 0xFF); }

uint32_t osLastError() { return lastError; }
void osSetLastError(uint32_t error) { lastError = error; }

bool osUseWideCalls() { return true; }
