// The match finders (hash rows and binary trees): matches come in increasing length with the
// nearest distance for each, never reach past the allowed distance or the length limit, and
// survive buffer slides, including the rebasing of their tables after 2 GiB of input.
#include <gtest/gtest.h>

#include "pack/lz_match_finder.h"
#include "tests/pack/pack_test_support.h"

using namespace lzpack;
using namespace packtest;

namespace {

class MatchFinderKinds : public testing::TestWithParam<bool> {
 protected:
  MatchFinderParams params() const { return {GetParam(), 16, 16, 32, 128, true, true}; }
};

TEST_P(MatchFinderKinds, ReportsLongerMatchesFurtherBackInOrder) {
  // "abcdefgh" at 0, "abcdefXY" at 100, then "abcdefgh" at 200: the nearest copy gives 6
  // bytes at distance 100, the older one all 8 at distance 200.
  Bytes data(300, '.');
  for (int i = 0; i < 300; i++) data[size_t(i)] = uint8_t('A' + i % 23);
  const char* full = "abcdefgh";
  std::memcpy(&data[0], full, 8);
  std::memcpy(&data[100], "abcdefXY", 8);
  std::memcpy(&data[200], full, 8);
  data[208] = '#';
  MatchFinder finder(params());
  ASSERT_TRUE(finder.isReady());
  finder.attach(data.data());
  Match matches[MAX_MATCHES_PER_POSITION];
  for (uint32_t pos = 0; pos < 200; pos++) finder.skip(pos, uint32_t(data.size()) - pos, pos);
  const int count = finder.findMatches(200, 100, 200, matches);
  ASSERT_GE(count, 2);
  EXPECT_EQ(matches[count - 2].length, 6u);
  EXPECT_EQ(matches[count - 2].distance, 100u);
  EXPECT_EQ(matches[count - 1].length, 8u);
  EXPECT_EQ(matches[count - 1].distance, 200u);
  for (int k = 1; k < count; k++) EXPECT_GT(matches[k].length, matches[k - 1].length);
}

TEST_P(MatchFinderKinds, KeepsToTheDistanceAndLengthLimits) {
  const Bytes text = makeText(40000, 3);
  Bytes data = text;
  data.insert(data.end(), text.begin(), text.end());
  MatchFinder finder(params());
  finder.attach(data.data());
  Match matches[MAX_MATCHES_PER_POSITION];
  const uint32_t maxDistance = 30000;
  for (uint32_t pos = 0; pos + 16 < data.size(); pos++) {
    const uint32_t limit = 1 + pos % 40;
    const int count = finder.findMatches(pos, limit, std::min(pos, maxDistance), matches);
    for (int k = 0; k < count; k++) {
      ASSERT_LE(matches[k].length, limit);
      ASSERT_LE(matches[k].distance, std::min(pos, maxDistance));
      ASSERT_EQ(std::memcmp(&data[pos], &data[pos - matches[k].distance], matches[k].length), 0);
    }
  }
}

TEST_P(MatchFinderKinds, FindsEarlierDataAfterSlidesAndARebase) {
  // Data with a period of one slide, so the buffer reads the same after every slide: what
  // was added before a slide must be found at its new place, also across the slide that
  // makes the tables rebase (after 2 GiB).
  const uint32_t period = 32768;
  const Bytes block = makeText(period, 5);
  Bytes data;
  for (int copy = 0; copy < 3; copy++) data.insert(data.end(), block.begin(), block.end());
  MatchFinder finder(params());
  finder.attach(data.data());
  Match matches[MAX_MATCHES_PER_POSITION];
  for (uint32_t slide = 0; slide < 0x80000000u / period - 2; slide++) finder.slide(period);
  for (int round = 0; round < 4; round++) {
    for (uint32_t pos = period; pos < 2 * period; pos++) finder.skip(pos, 3 * period - pos, pos);
    finder.slide(period);  // positions period..2*period-1 are now 0..period-1
    const int count = finder.findMatches(period + 1000, 100, period + 1000, matches);
    ASSERT_GT(count, 0) << "round " << round;
    EXPECT_EQ(matches[count - 1].length, 100u) << "round " << round;
    EXPECT_EQ(matches[count - 1].distance % period, 0u) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(RowsAndTrees, MatchFinderKinds, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Tree" : "Rows"; });

}  // namespace
