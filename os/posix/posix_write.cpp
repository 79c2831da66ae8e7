// POSIX implementation of the platform layer's file writes, in a file of its own so that
// test programs can link writes that fail on request in its place.
#include <errno.h>
#include <unistd.h>

#include "os/os.h"
#include "os/posix/posix_errors.h"

// Win32's number for a bad argument.
const uint32_t ERROR_INVALID_PARAMETER = 87;

// Writes until everything is taken, as WriteFile does for a disk file; a failure on the way
// reports how much went out.
bool osWriteFile(OsHandle handle, const void* buffer, int32_t count, int32_t* written) {
  const uint8_t* const bytes = static_cast<const uint8_t*>(buffer);
  int32_t done = 0;
  bool success = count >= 0;
  if (!success) osSetLastError(ERROR_INVALID_PARAMETER);
  while (success && done < count) {
    const ssize_t put = ::write(int(handle), bytes + done, size_t(count - done));
    if (put > 0) {
      done += int32_t(put);
    } else if (put == 0) {
      osSetLastError(OS_ERROR_DISK_FULL);
      success = false;
    } else if (errno != EINTR) {
      setErrnoError(nullptr);
      success = false;
    }
  }
  if (written != nullptr) *written = done;
  return success;
}
