// Win32 implementation of the platform layer's file writes, in a file of its own so that
// test programs can link writes that fail on request in its place.
#include <windows.h>

#include "os/os.h"

// Some file systems take part of a request and still report success when the disk fills
// up. The rest is asked for again, which then fails with the real reason, so a short write
// is never mistaken for a complete one.
bool osWriteFile(OsHandle handle, const void* buffer, int32_t count, int32_t* written) {
  const uint8_t* const bytes = static_cast<const uint8_t*>(buffer);
  int32_t done = 0;
  bool success = count >= 0;
  if (!success) SetLastError(ERROR_INVALID_PARAMETER);
  while (success && done < count) {
    DWORD put = 0;
    success = WriteFile(reinterpret_cast<HANDLE>(handle), bytes + done, DWORD(count - done), &put, nullptr) != FALSE;
    done += int32_t(put);
    if (success && put == 0) {
      SetLastError(ERROR_DISK_FULL);
      success = false;
    }
  }
  if (written != nullptr) *written = done;
  return success;
}
