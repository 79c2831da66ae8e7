// Failures on request for the tests: every test program links a heap and a file write of
// its own in place of the platform's, which behave like them until a test asks otherwise.
#pragma once

#include <stddef.h>
#include <stdint.h>

// After this many further successful allocations every allocation fails (negative: never).
void failAllocationsAfter(int32_t allocations);
// From now on every allocation of exactly `size` bytes ends right before an inaccessible
// page, so that reading past its end crashes the test (0: none). Not for blocks that are
// reallocated.
void guardAllocationsOfSize(size_t size);
// The next file write writes at most `bytes` bytes and then fails with a full disk, as a
// disk that fills up mid-write does (negative: no failure).
void failNextWriteAfter(int32_t bytes);
