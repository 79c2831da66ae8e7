// The decoder's packed input buffer and its refill rule.
#include "unpack/packed_input.h"

#include "base/memory.h"
#include "base/strings.h"

// Unread bytes move to the front of the buffer once the read position passes its middle.
const int32_t COMPACT_POSITION = PACKED_INPUT_SIZE / 2;

// Refill requests are rounded down to whole read units, so this keeps an empty buffer asking for
// all of it.
static_assert(PACKED_INPUT_SIZE % PACKED_READ_UNIT == 0, "the buffer holds whole read units");

void inputCreate(PackedInput* input, const PackedIo& io, int32_t margin) {
  input->io = io;
  // The slack past the buffer lets peeks near the filled end stay inside the allocation.
  input->buffer = static_cast<uint8_t*>(memAlloc(size_t(PACKED_INPUT_SIZE + PACKED_INPUT_SLACK)));
  if (input->buffer == nullptr) reportOutOfMemory();
  memFill(input->buffer, 0, size_t(PACKED_INPUT_SIZE + PACKED_INPUT_SLACK));
  input->margin = margin;
  inputRestart(input);
}

void inputDestroy(PackedInput* input) {
  memFree(input->buffer);
  input->buffer = nullptr;
}

void inputRestart(PackedInput* input) {
  input->pos = 0;
  input->bitPos = 0;
  input->filled = 0;
  input->border = 0;
  input->failure = INPUT_OK;
  input->ended = false;
}

static bool fail(PackedInput* input, InputFailure failure) {
  // Only the first failure is kept; later ones leave it unchanged.
  if (input->failure == INPUT_OK) input->failure = failure;
  return false;
}

bool inputRefill(PackedInput* input) {
  if (input->failure != INPUT_OK) return false;
  const int32_t unread = input->filled - input->pos;
  // Negative means the reader went past the data into the zeroed slack.
  if (unread < 0) return fail(input, INPUT_OVERRUN);
  // Example: pos 20000 and filled 32768 move 12768 unread bytes to the front.
  if (input->pos > COMPACT_POSITION) {
    memMove(input->buffer, input->buffer + input->pos, size_t(unread));
    input->pos = 0;
    input->filled = unread;
  }
  // Example: filled 12770 leaves 19998 free, and the request becomes 19984.
  int32_t request = (PACKED_INPUT_SIZE - input->filled) & ~(PACKED_READ_UNIT - 1);
  while (request > 0 && !input->ended) {
    const int32_t got = input->io.readPacked(input->io.stream, input->buffer + input->filled, request);
    if (got == PACKED_READ_CANCELLED) return fail(input, INPUT_CANCELLED);
    if (got < 0 || got > request) return fail(input, INPUT_READ_ERROR);
    if (got == 0) {
      input->ended = true;
      break;
    }
    input->filled += got;
    // After a short read of 100 bytes, 19884 becomes 19872, still a whole unit count.
    request = (request - got) & ~(PACKED_READ_UNIT - 1);
  }
  memFill(input->buffer + input->filled, 0, size_t(PACKED_INPUT_SLACK));
  // This is negative when filled is below margin, so the next check asks for a refill.
  input->border = input->filled - input->margin;
  return true;
}

uint8_t inputReadByte(PackedInput* input) {
  if (inputNeedsRefill(input) && !inputRefill(input)) return 0;
  // This also returns zero when an earlier failure needed no refill.
  if (input->failure != INPUT_OK) return 0;
  return input->buffer[input->pos++];
}
