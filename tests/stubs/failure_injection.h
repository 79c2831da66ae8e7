// Failures on request for the tests: every test program links a heap and a file write of
// its own in place of the platform's, which behave like them until a test asks otherwise.
#pragma once

#include <stdint.h>

// After this many further successful allocations every allocation fails (negative: never).
void failAllocationsAfter(int32_t allocations);
// The next file write writes at most `bytes` bytes and then fails with a full disk, as a
// disk that fills up mid-write does (negative: no failure).
void failNextWriteAfter(int32_t bytes);
