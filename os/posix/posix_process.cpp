// POSIX implementation of the platform layer's process and error services.
#include <errno.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "os/os.h"

static uint32_t lastError = 0;

uint32_t osTickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint32_t(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000);
}

void osExitProcess(int code) { _exit(code & 0xFF); }

uint32_t osLastError() { return lastError; }
void osSetLastError(uint32_t error) { lastError = error; }

bool osUseWideCalls() { return true; }
