// The decoder's window and its clipped writer.
#include "unpack/lz_window.h"

#include "base/memory.h"

void windowCreate(LzWindow* window, const PackedIo& io) {
  window->bytes = static_cast<uint8_t*>(memAllocZeroed(LZ_WINDOW_SIZE));
  if (window->bytes == nullptr) reportOutOfMemory();
  window->pos = 0;
  window->flushedPos = 0;
  window->destSize = 0;
  window->written = 0;
  window->io = io;
  window->refused = false;
}

void windowDestroy(LzWindow* window) {
  memFree(window->bytes);
  window->bytes = nullptr;
}

void windowWriteClipped(LzWindow* window, const uint8_t* data, uint32_t count) {
  // Nothing is passed on or counted for empty data, after a refusal, or once written has reached
  // destSize.
  if (count == 0 || window->refused || window->written >= window->destSize) return;
  const int64_t room = window->destSize - window->written;
  // With destSize 100, written 90 and count 30, 10 bytes go out and written becomes 120.
  const int32_t part = room < int64_t(count) ? int32_t(room) : int32_t(count);
  if (!window->io.writeUnpacked(window->io.stream, data, part)) window->refused = true;
  window->written += count;
}

void windowWriteRange(LzWindow* window, uint32_t from, uint32_t to) {
  from &= LZ_WINDOW_MASK;
  to &= LZ_WINDOW_MASK;
  // A range that goes round is written in two parts: from 0x3FFFF0 to 0x10 writes 16 bytes up to
  // the window's end, then 16 from its start.
  if (to < from) {
    windowWriteClipped(window, window->bytes + from, LZ_WINDOW_SIZE - from);
    from = 0;
  }
  windowWriteClipped(window, window->bytes + from, to - from);
}
