// The filters of the LZ stream: programs installed by filter records and run over finished
// ranges of the window before they are written. Not implemented yet: every record is
// refused, so a stream with filters stops its file with a reject reason. The decoder already
// reads the records and routes its flushes through here.
#pragma once

#include "base/types.h"

struct LzWindow;

struct LzFilters {
  // Placeholder for the filter programs, the pending instances and the filter machine.
  uint8_t reserved;

  // No filters, nothing pending.
  void init();
  // One record: flags byte and record bytes. False refuses the record and stops the file.
  bool parseRecord(LzWindow* window, uint8_t flags, const uint8_t* bytes, uint32_t length);
  // True while filtered ranges wait for their data; the decoder then flushes through here.
  bool hasPending() const;
  // Writes decoded bytes and filtered ranges in output order (replaces the plain flush).
  void flushWindow(LzWindow* window);
  // Drops every filter and pending range (a non-solid file starts).
  void clearFilters();
  // Frees all memory.
  void release();
};
