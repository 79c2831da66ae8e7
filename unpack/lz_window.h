// LzWindow: the decoder's sliding window and the writer of its finished bytes, clipped to
// the file's size. The filters see the decoder through this alone: they read and rewrite
// finished ranges of the window and write them out in order.
#pragma once

#include "base/types.h"
#include "unpack/packed_io.h"

// The sliding window; every position is taken modulo its size.
const uint32_t LZ_WINDOW_SIZE = 0x400000;
const uint32_t LZ_WINDOW_MASK = LZ_WINDOW_SIZE - 1;

struct LzWindow {
  uint8_t* bytes;  // LZ_WINDOW_SIZE bytes
  uint32_t pos;  // where the next decoded byte goes
  uint32_t flushedPos;  // everything before this (back to pos going round) is written
  int64_t destSize;  // unpacked size of the current file
  int64_t written;  // bytes passed on for the current file (may pass destSize)
  PackedIo io;  // its writeUnpacked takes the bytes
  bool refused;  // the output refused further bytes (the user cancelled)
};

// Allocates the window zeroed (out of memory ends the process). It is cleared once, so
// that corrupt data that copies from never-written positions gives the same output every
// time; zeroed memory from the system leaves the pages a short run never reaches untouched.
void windowCreate(LzWindow* window, const PackedIo& io);
void windowDestroy(LzWindow* window);
// Passes count bytes on, clipped: only the part below destSize reaches the stream, but
// written grows by count.
void windowWriteClipped(LzWindow* window, const uint8_t* data, uint32_t count);
// Writes the window bytes from position from up to position to (going round the end).
void windowWriteRange(LzWindow* window, uint32_t from, uint32_t to);
