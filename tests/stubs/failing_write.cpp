// The failure requests of the tests' file writes.
#include "tests/stubs/failing_write.h"

#include "tests/stubs/failure_injection.h"

// -1 means no failure has been requested.
static int32_t writeFailAfter = -1;

void failNextWriteAfter(int32_t bytes) { writeFailAfter = bytes; }

int32_t takeWriteLimit(int32_t count, bool* injectFailure) {
  *injectFailure = writeFailAfter >= 0;
  // With a request of 10 bytes, a write of 4 keeps its limit of 4; the failure is still reported
  // afterwards.
  const int32_t limit = *injectFailure && writeFailAfter < count ? writeFailAfter : count;
  // A request applies to one write only.
  writeFailAfter = -1;
  return limit;
}
