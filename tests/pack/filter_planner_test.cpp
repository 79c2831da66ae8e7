// The filter planner around bytes that another coder packs: headers among them still
// describe regions, and a region goes on past them from its first whole unit, as LZ packs
// the rest of a WAV after a chunk that went to the context model.
#include <gtest/gtest.h>

#include <vector>

#include "pack/filter_planner.h"
#include "tests/pack/pack_test_support.h"

using namespace filterpack;
using namespace packtest;

namespace {

const uint64_t WAVE_HEADER = 44;  // where makeMonoWave's samples start
const uint64_t FRAME = 2;         // bytes of one of its sample frames

struct SkipCase {
  const char* name;
  uint32_t settledBefore;  // bytes settled (as at the end of an LZ block) before the skip
  uint32_t skipped;        // then skipped: an odd count, off the sample frames
};

TEST(FilterPlanner, AudioIsFilteredAgainAfterSkippedBytes) {
  const SkipCase cases[] = {
      {"header among the skipped bytes", 0, 50001},
      {"header settled, samples skipped", 30000, 20001},
  };
  const Bytes wave = makeMonoWave(makeResonantPcm(60000, 5));
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data = wave;
    FilterPlanner planner;
    std::vector<FilterRange> ranges;
    planner.beginFile();
    if (c.settledBefore > 0) planner.settle(data.data(), c.settledBefore, true, &ranges);
    planner.skip(data.data() + c.settledBefore, c.skipped);
    ranges.clear();
    const uint64_t skipEnd = c.settledBefore + c.skipped;
    const uint32_t rest = uint32_t(data.size() - skipEnd);
    EXPECT_EQ(planner.settle(data.data() + skipEnd, rest, true, &ranges), rest);
    ASSERT_FALSE(ranges.empty());
    // The region's ranges start at a frame boundary, where plain data would start at once.
    const uint64_t firstFrame = skipEnd + (FRAME - (skipEnd - WAVE_HEADER) % FRAME) % FRAME;
    EXPECT_EQ(ranges.front().start, firstFrame);
    EXPECT_EQ(ranges.back().start + ranges.back().length, data.size());
  }
}

}  // namespace
