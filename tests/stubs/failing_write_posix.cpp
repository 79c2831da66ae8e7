// The tests' file write on POSIX: whole writes to the descriptor, failing on request.
#include <errno.h>
#include <unistd.h>

#include "os/os.h"
#include "tests/stubs/failing_write.h"

bool osWriteFile(OsHandle handle, const void* buffer, int32_t count, int32_t* written) {
  bool injectFailure = false;
  const int32_t limit = takeWriteLimit(count, &injectFailure);
  const uint8_t* const bytes = static_cast<const uint8_t*>(buffer);
  int32_t done = 0;
  while (done < limit) {
    const ssize_t put = ::write(int(handle), bytes + done, size_t(limit - done));
    // Interrupted writes are retried without counting them.
    if (put < 0 && errno == EINTR) continue;
    // An error or a zero-byte write ends the loop with a short count.
    if (put <= 0) break;
    done += int32_t(put);
  }
  if (written != nullptr) *written = done;
  // Success needs all count bytes; a shortfall is reported as disk full when a failure was
  // requested, otherwise as access denied.
  if (done == count) return true;
  osSetLastError(injectFailure ? OS_ERROR_DISK_FULL : OS_ERROR_ACCESS_DENIED);
  return false;
}
