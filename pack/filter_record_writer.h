// Filter records as the compressor writes them after main symbol 257: which filter (defined
// with its code the first time it is used in a run of files), where its range starts
// relative to the decode position, the range's length and the registers the program reads.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/filter_programs.h"

namespace filterpack {

const uint32_t RECORD_REGISTERS = 7;  // R0-R6 may be set by a record

// A range of the current file that the compressor transformed.
struct FilterRange {
  uint64_t start;  // offset in the file
  uint32_t length;
  FilterKind kind;
  uint8_t registerMask;  // bit k: registers[k] is sent
  uint32_t registers[RECORD_REGISTERS];
};

// A range with the registers its kind's program reads: delta gets the channel count in R0,
// the length in R2 and twice the length in R5 (where its output starts and ends); audio the
// channel count in R0; RGB the row length in bytes (passed as `channels`) + 3 in R0; text
// case the escape byte in R1, the global area's output fields (0x3C01C) in R3, the length in
// R5 (where its output starts) and twice the length + 0x1C in R2 (at least R3 when the output
// would not fit below the global area). Itanium needs nothing.
FilterRange filterRange(FilterKind kind, uint64_t start, uint32_t length, uint32_t channels = 0);

// The filter numbers the decoder has been given, kept like the decoder keeps its filters:
// for the files of a solid run, dropped when a file starts afresh.
class FilterNumbers {
 public:
  FilterNumbers() { reset(); }
  void reset();
  // The bytes that follow symbol 257 for this range, which starts `offset` bytes after the
  // decode position: the flags byte with the record's length, a longer length where needed,
  // then the record. Defines the range's filter when the decoder does not know it yet.
  std::vector<uint8_t> record(const FilterRange& range, uint32_t offset);

 private:
  int32_t numberOf_[FILTER_KIND_COUNT];  // -1: not defined in this run
  uint32_t defined_;
};

}  // namespace filterpack
