// The tests' file write on Windows: WriteFile, failing on request.
#include <windows.h>

#include "os/os.h"
#include "tests/stubs/failure_injection.h"

static int32_t writeFailAfter = -1;

void failNextWriteAfter(int32_t bytes) { writeFailAfter = bytes; }

bool osWriteFile(OsHandle handle, const void* buffer, int32_t count, int32_t* written) {
  const bool injectFailure = writeFailAfter >= 0;
  const int32_t limit = injectFailure && writeFailAfter < count ? writeFailAfter : count;
  writeFailAfter = -1;
  DWORD done = 0;
  BOOL success = WriteFile(reinterpret_cast<HANDLE>(handle), buffer, DWORD(limit), &done, nullptr);
  if (success && injectFailure) {
    SetLastError(ERROR_DISK_FULL);
    success = FALSE;
  }
  if (written != nullptr) *written = int32_t(done);
  return success != FALSE;
}
