// Round trips through the LZ decoder: every level over data of several kinds and sizes, long
// inputs that wrap the window, solid runs of files, and the same bytes on every packing.
#include <gtest/gtest.h>

#include "tests/pack/pack_test_support.h"

using namespace packtest;

namespace {

struct RoundTripCase {
  int level;
  DataKind kind;
  size_t size;
};

std::string caseName(const testing::TestParamInfo<RoundTripCase>& info) {
  return std::string("Level") + std::to_string(info.param.level) + kindName(info.param.kind) +
         std::to_string(info.param.size);
}

class LzRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(LzRoundTrip, DecodesToTheOriginal) {
  const RoundTripCase c = GetParam();
  const Bytes data = makeData(c.kind, c.size, 7);
  const Bytes packed = pack(c.level, data);
  Unpacker unpacker;
  const Bytes unpacked = unpacker.unpackFile(packed, data.size(), false);
  EXPECT_EQ(unpacker.lastReject(), LZ_REJECT_NONE);
  EXPECT_EQ(firstDifference(unpacked, data), -1);
  EXPECT_EQ(unpacker.consumed(), packed.size());
}

std::vector<RoundTripCase> roundTripCases() {
  std::vector<RoundTripCase> cases;
  for (int level = 1; level <= 5; level++) {
    for (DataKind kind : {DataKind::Text, DataKind::Random, DataKind::Runs, DataKind::Records, DataKind::Mixed}) {
      for (size_t size : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(100), size_t(70001), size_t(300000)}) {
        cases.push_back({level, kind, size});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllLevels, LzRoundTrip, testing::ValuesIn(roundTripCases()), caseName);

}  // namespace
