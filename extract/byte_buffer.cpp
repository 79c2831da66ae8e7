// ByteBuffer operations over the heap wrappers.
#include "extract/byte_buffer.h"

#include "base/memory.h"

void byteBufferInit(ByteBuffer* buffer) {
  buffer->data = nullptr;
  buffer->size = 0;
  buffer->capacity = 0;
}

// Sets data and capacity together, leaving size to the caller; a null block counts as out of
// memory only for a nonzero capacity.
static void reallocate(ByteBuffer* buffer, uint32_t capacity) {
  uint8_t* const block = static_cast<uint8_t*>(memRealloc(buffer->data, capacity));
  if (block == nullptr && capacity != 0) reportOutOfMemory();
  buffer->data = block;
  buffer->capacity = capacity;
}

void byteBufferAllocate(ByteBuffer* buffer, uint32_t size) {
  // Freeing first drops the old contents; size 0 leaves null data and capacity 0.
  byteBufferClear(buffer);
  if (size != 0) reallocate(buffer, size);
  buffer->size = size;
}

void byteBufferGrow(ByteBuffer* buffer, uint32_t count) { byteBufferSetSize(buffer, buffer->size + count); }

void byteBufferSetSize(ByteBuffer* buffer, uint32_t size) {
  // The block only grows; a smaller size keeps its capacity.
  if (size > buffer->capacity) reallocate(buffer, grownCapacity(buffer->capacity, size));
  buffer->size = size;
}

void byteBufferClear(ByteBuffer* buffer) {
  memFree(buffer->data);
  byteBufferInit(buffer);
}
