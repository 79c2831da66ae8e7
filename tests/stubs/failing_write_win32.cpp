// The tests' file write on Windows: WriteFile, failing on request.
#include <windows.h>

#include "os/os.h"
#include "tests/stubs/failing_write.h"

bool osWriteFile(OsHandle handle, const void* buffer, int32_t count, int32_t* written) {
  bool injectFailure = false;
  const int32_t limit = takeWriteLimit(count, &injectFailure);
  DWORD done = 0;
  // Only limit bytes are passed to WriteFile, so a request smaller than count cuts the write
  // short.
  BOOL success = WriteFile(reinterpret_cast<HANDLE>(handle), buffer, DWORD(limit), &done, nullptr);
  // Once a failure was requested, even a complete write is turned into a failure with disk full.
  if (success && injectFailure) {
    SetLastError(ERROR_DISK_FULL);
    success = FALSE;
  }
  // written reports the bytes that actually went out, even when the call fails.
  if (written != nullptr) *written = int32_t(done);
  return success != FALSE;
}
