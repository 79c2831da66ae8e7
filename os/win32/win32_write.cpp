// Win32 implementation of the platform layer's file writes, in a file of its own so that
// test programs can link writes that fail on request in its place.
#include <windows.h>

#include "os/os.h"

bool osWriteFile(OsHandle handle, const void* buffer, int32_t count, int32_t* written) {
  DWORD done = 0;
  const BOOL success = WriteFile(reinterpret_cast<HANDLE>(handle), buffer, DWORD(count), &done, nullptr);
  if (written != nullptr) *written = int32_t(done);
  return success != FALSE;
}
