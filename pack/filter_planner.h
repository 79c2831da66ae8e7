// Deciding which parts of a file are packed through a filter. The planner walks the file
// once, ahead of the LZ parse: at each position it looks for a header that describes data
// to filter (filter_detect.h) and otherwise checks plain data for x86 code (by the density
// of call instructions) and for tables of fixed-width records (by how much a byte delta
// flattens them). Each candidate range is transformed and kept only when a quick trial
// packing finds it smaller. Decisions depend only on the file's bytes, never on how the
// caller split them into writes.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "pack/filter_detect.h"
#include "pack/filter_record_writer.h"

class LzEncoder;

namespace filterpack {

// The longest range of each kind: the filter machine takes the data below its global area,
// or half of that when the output follows the input.
const uint32_t X86_RANGE_LIMIT = 0x3C000 - 1;
const uint32_t OUTPUT_AFTER_INPUT_RANGE_LIMIT = 0x1E000 - 1;

class FilterPlanner {
 public:
  FilterPlanner();
  ~FilterPlanner();
  FilterPlanner(const FilterPlanner&) = delete;
  FilterPlanner& operator=(const FilterPlanner&) = delete;

  // A file starts (at offset 0).
  void beginFile();
  // data holds the file's bytes from settled() on, `available` of them; atEnd: the file ends
  // there. Settles as many bytes as can be decided (all of them at the end), transforms the
  // filtered ranges among them in place and appends those ranges in file order. Returns the
  // number of bytes settled.
  uint32_t settle(uint8_t* data, uint32_t available, bool atEnd, std::vector<FilterRange>* ranges);
  // The file's next `size` bytes (at settled(), `data` holds them) are coded elsewhere:
  // they are looked through for headers still, but not filtered, and planning goes on after
  // them; regions that reach past them go on from their first whole unit there.
  void skip(const uint8_t* data, uint32_t size);
  // File offset of the first byte not settled yet.
  uint64_t settled() const { return settled_; }

 private:
  bool settleRegionChunk(uint8_t* data, uint64_t end, bool atEnd, std::vector<FilterRange>* ranges);
  bool settlePlainChunk(uint8_t* data, uint64_t end, bool atEnd, std::vector<FilterRange>* ranges);
  void addRegions(const std::vector<FilterRegion>& found);
  // Looks for a header at file offset `at` (data[0]), `size` bytes readable; adds the
  // regions of one found.
  bool addRegionsAt(const uint8_t* data, uint32_t size, uint64_t at);
  // Transforms one candidate range and keeps it when it packs smaller.
  void tryRange(uint8_t* bytes, uint64_t start, uint32_t length, FilterKind kind, uint32_t channels,
                std::vector<FilterRange>* ranges);
  // The range's bytes transformed by one filter, into scratch_.
  void transform(const uint8_t* bytes, uint64_t start, uint32_t length, FilterKind kind, uint32_t channels);
  uint64_t trialSize(const uint8_t* bytes, uint32_t length);

  uint64_t settled_ = 0;
  uint64_t headersFrom_ = 0;  // headers are looked for from here on
  std::deque<FilterRegion> regions_;  // waiting, in file order
  std::unique_ptr<LzEncoder> trial_;  // the fastest level, without filters
  std::vector<uint8_t> scratch_;
};

}  // namespace filterpack
