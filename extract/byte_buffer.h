// ByteBuffer: the reusable growable byte block of the data pump, the comment reader and the
// service-data reader. Growth follows the rule of every growable container; a failed
// allocation ends the program with "Not enough memory".
#pragma once

#include "base/types.h"

struct ByteBuffer {
  uint8_t* data;
  uint32_t size;
  uint32_t capacity;
};

// Empty: null data, size and capacity 0.
void byteBufferInit(ByteBuffer* buffer);
// Exactly `size` bytes (size = capacity = size); previous contents are dropped.
void byteBufferAllocate(ByteBuffer* buffer, uint32_t size);
// size += count; reallocates by the growth rule when the capacity is exceeded.
void byteBufferGrow(ByteBuffer* buffer, uint32_t count);
// Sets the size, growing as byteBufferGrow when it exceeds the capacity.
void byteBufferSetSize(ByteBuffer* buffer, uint32_t size);
// Frees the block; size and capacity become 0.
void byteBufferClear(ByteBuffer* buffer);
