// POSIX implementation of the platform layer's security descriptors and alternate data
// streams: POSIX file systems keep neither, so there is nothing to restore.
#include "os/os.h"

bool osHasFileSecurity() { return false; }

bool osEnableBackupPrivileges() { return false; }

bool osSetFileSecurity(const char*, const WideChar*, uint32_t, const void*) { return false; }
