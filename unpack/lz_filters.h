// The filters of the LZ stream: programs installed by filter records and run over finished
// ranges of the window before they are written. Filters (their programs and persistent
// data) carry over between the files of a solid run; each record adds a pending instance
// that runs once its range has been decoded. The decoder reads the records and routes its
// flushes through here; the filters see it only through LzWindow.
#pragma once

#include "base/memory.h"
#include "base/types.h"
#include "unpack/filter_program.h"
#include "unpack/filter_vm.h"

struct LzWindow;

// Why a filter record was refused (tests tell the checks apart by it).
enum FilterReject : uint8_t {
  FILTER_REJECT_NONE,
  FILTER_REJECT_NUMBER,  // a filter number beyond the next new one
  FILTER_REJECT_TOO_MANY_FILTERS,  // a new filter past the last number allowed
  FILTER_REJECT_TOO_MANY_PENDING,  // too many ranges wait for their data
  FILTER_REJECT_CODE_SIZE,  // code of 0 bytes or of 64 KiB and more
  FILTER_REJECT_RECORD_LIMIT,  // a byte field reaches the end of the record buffer
  FILTER_REJECT_RECORD_END,  // a byte field runs past the record's bytes
  FILTER_REJECT_GLOBAL_SIZE,  // more global data than the global area holds
  FILTER_REJECT_TOTAL_CODE,  // the filters' code together would pass its bound
};

// One per filter number, kept across the files of a solid run.
struct Filter {
  FilterProgram program;  // shared by every instance
  GrowArray<uint8_t> persistent;  // data the last run asked to keep (global bytes 64 on)
  uint32_t runCount;  // 0 for the first instance, then counted up per instance
  uint32_t lastLength;  // block length of the last instance, reused when a record omits it
};

// One per record, pending until its range has been decoded.
struct FilterInstance {
  uint32_t filterNumber;
  uint32_t blockStart;  // window position
  uint32_t blockLength;
  uint32_t runCount;
  bool nextWindow;  // the range starts beyond what the next flush sees: that flush skips it
  uint32_t startRegisters[VM_START_REGISTERS];
  GrowArray<uint8_t> globalData;  // at least the 64-byte header of the global area
};

struct LzFilters {
  GrowArray<Filter> filters;
  GrowArray<FilterInstance> pending;  // in stream order
  uint32_t lastFilterNumber;
  uint32_t codeBytes;  // code of all filters defined, bounded so that programs stay small
  FilterVm vm;
  GrowArray<uint8_t> code;  // code bytes of the record being parsed
  FilterReject reject;  // why the last refused record was refused
  bool recognizeBuiltins;  // true; tests turn it off to interpret built-in programs too

  // No filters, nothing pending.
  void init();
  // One record: flags byte and record bytes. False refuses the record and stops the file;
  // a refused record changes nothing.
  bool parseRecord(LzWindow* window, uint8_t flags, const uint8_t* bytes, uint32_t length);
  // True while filtered ranges wait for their data; the decoder then flushes through here.
  bool hasPending() const { return pending.size > 0; }
  // Writes decoded bytes and filtered ranges in output order (replaces the plain flush).
  void flushWindow(LzWindow* window);
  // Drops every filter and pending range (a non-solid file starts, or filter number 0).
  void clearFilters();
  // Frees all memory.
  void release();
};
