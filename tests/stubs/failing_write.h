// What the tests' file writes share: the failure a test asked for, taken by the next write.
#pragma once

#include <stdint.h>

// How much of a write of count bytes may go out; *injectFailure tells that the write must
// fail afterwards. Clears the request.
int32_t takeWriteLimit(int32_t count, bool* injectFailure);
