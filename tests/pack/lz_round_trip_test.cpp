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

namespace {

struct SolidFile {
  DataKind kind;
  size_t size;
  uint32_t seed;
};

// A solid run: each file continues the window, distances and tables of the one before.
// The same data twice in a row must cost next to nothing the second time.
class LzSolidRun : public testing::TestWithParam<int> {};

TEST_P(LzSolidRun, EveryFileDecodesToItsOwnBytes) {
  const SolidFile files[] = {
      {DataKind::Text, 50000, 1}, {DataKind::Text, 0, 2},       {DataKind::Random, 1, 3},
      {DataKind::Records, 100000, 4}, {DataKind::Text, 50000, 1}, {DataKind::Random, 20000, 5},
      {DataKind::Runs, 70000, 6}, {DataKind::Mixed, 2, 7},      {DataKind::Records, 100000, 4},
  };
  LzEncoder encoder(GetParam());
  Unpacker unpacker;
  std::vector<size_t> packedSizes;
  for (size_t i = 0; i < sizeof(files) / sizeof(files[0]); i++) {
    const Bytes data = makeData(files[i].kind, files[i].size, files[i].seed);
    const bool solid = i > 0;
    const Bytes packed = packFile(&encoder, data, solid);
    EXPECT_EQ(encoder.packedSize(), packed.size());
    EXPECT_EQ(encoder.unpackedSize(), data.size());
    const Bytes unpacked = unpacker.unpackFile(packed, data.size(), solid);
    EXPECT_EQ(firstDifference(unpacked, data), -1) << "file " << i;
    EXPECT_EQ(unpacker.lastReject(), LZ_REJECT_NONE) << "file " << i;
    EXPECT_EQ(unpacker.consumed(), packed.size()) << "file " << i;
    packedSizes.push_back(packed.size());
  }
  EXPECT_LT(packedSizes[4], 200u) << "a repeated file should be one long copy";
  EXPECT_LT(packedSizes[8], 300u);
}

// Many small files that repeat each other's pieces: every file's tail is added to the match
// finder with a short length limit, and the next files search through those positions.
TEST_P(LzSolidRun, ManySmallRelatedFilesDecode) {
  LzEncoder encoder(GetParam());
  Unpacker unpacker;
  const Bytes text = makeText(20000, 71);
  uint64_t packedTotal = 0;
  uint64_t dataTotal = 0;
  for (uint32_t i = 0; i < 40; i++) {
    const size_t start = (i * 7919) % 15000;
    const size_t size = 1 + (i * 2654435761u) % 4000;
    Bytes data(text.begin() + std::ptrdiff_t(start), text.begin() + std::ptrdiff_t(std::min(start + size, text.size())));
    data.push_back(uint8_t(i));
    const Bytes packed = packFile(&encoder, data, i > 0);
    EXPECT_EQ(firstDifference(unpacker.unpackFile(packed, data.size(), i > 0), data), -1) << "file " << i;
    packedTotal += packed.size();
    dataTotal += data.size();
  }
  EXPECT_LT(packedTotal, dataTotal / 3) << "later files should mostly copy earlier ones";
}

// Files packed one after another without solid must each decode on their own, and be the
// same bytes a fresh encoder gives: nothing of the earlier files may leak into them.
TEST_P(LzSolidRun, NonSolidFilesDoNotDependOnEarlierOnes) {
  LzEncoder encoder(GetParam());
  Unpacker unpacker;
  for (uint32_t i = 0; i < 4; i++) {
    const Bytes data = makeData(DataKind::Mixed, 40000 + 1000 * i, 11);  // shares a prefix
    const Bytes packed = packFile(&encoder, data, false);
    EXPECT_EQ(packed, pack(GetParam(), data)) << "file " << i;
    EXPECT_EQ(firstDifference(unpacker.unpackFile(packed, data.size(), false), data), -1) << "file " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(AllLevels, LzSolidRun, testing::Range(LzEncoder::MIN_LEVEL, LzEncoder::MAX_LEVEL + 1));

// Packing twice gives the same bytes, however the input is split into writes.
class LzDeterminism : public testing::TestWithParam<int> {};

TEST_P(LzDeterminism, SameBytesForAnyWriteSizes) {
  const Bytes data = makeData(DataKind::Mixed, 200000, 21);
  const Bytes reference = pack(GetParam(), data);
  EXPECT_EQ(pack(GetParam(), data), reference);
  for (const std::vector<size_t>& pieces :
       {std::vector<size_t>{1}, std::vector<size_t>{7, 1000}, std::vector<size_t>{65536},
        std::vector<size_t>{65537, 3}, std::vector<size_t>{100000}}) {
    EXPECT_EQ(pack(GetParam(), data, pieces), reference) << "first piece " << pieces[0];
  }
}

INSTANTIATE_TEST_SUITE_P(AllLevels, LzDeterminism, testing::Range(LzEncoder::MIN_LEVEL, LzEncoder::MAX_LEVEL + 1));

// Inputs larger than the window and than the encoder's buffer: a random block repeated
// several times must be found again across buffer slides, and the far ends of the window
// must decode. The hash rows of the fastest level keep too few positions to find a repeat
// 1.5 MiB back in random data, the thorough levels' trees keep every position.
class LzLongInput : public testing::TestWithParam<int> {};

TEST_P(LzLongInput, RepeatsAcrossBufferSlidesAreFound) {
  const Bytes block = makeRandom(1536 * 1024, 31);
  Bytes data;
  for (int copy = 0; copy < 6; copy++) {
    data.insert(data.end(), block.begin(), block.end());
    data.push_back(uint8_t(copy));  // each copy a little further back than a multiple
  }
  const Bytes packed = pack(GetParam(), data, {1 << 20});
  if (GetParam() >= 3) EXPECT_LT(packed.size(), block.size() + block.size() / 8);
  EXPECT_EQ(firstDifference(unpack(packed, data.size()), data), -1);
}

INSTANTIATE_TEST_SUITE_P(Levels, LzLongInput, testing::Values(1, 3));

class LzWindowEdge : public testing::TestWithParam<int> {};

TEST_P(LzWindowEdge, DistancesNearTheWindowSizeDecode) {
  // Text, then random bytes that fill most of the window, then the text again: its only
  // earlier copy is almost a window back.
  const Bytes text = makeText(100000, 41);
  const Bytes filler = makeRandom(4194304 - 100000 - 400, 42);
  Bytes data = text;
  data.insert(data.end(), filler.begin(), filler.end());
  data.insert(data.end(), text.begin(), text.end());
  const Bytes packed = pack(GetParam(), data);
  if (GetParam() >= 4) EXPECT_LT(packed.size(), filler.size() + 60000);
  EXPECT_EQ(firstDifference(unpack(packed, data.size()), data), -1);
}

INSTANTIATE_TEST_SUITE_P(Levels, LzWindowEdge, testing::Values(1, 3, 5));

TEST(LzEncoder, RefusesLevelsOutsideOneToFive) {
  for (int level : {-1, 0, 6}) EXPECT_FALSE(LzEncoder(level).isValid()) << level;
  for (int level = 1; level <= 5; level++) EXPECT_TRUE(LzEncoder(level).isValid()) << level;
  EXPECT_EQ(LzEncoder::methodOf(3), '3');
}

TEST(LzEncoder, ReportsProgressUpToTheFileSize) {
  const Bytes data = makeData(DataKind::Text, 300000, 51);
  LzEncoder encoder(2);
  uint64_t lastUnpacked = 0;
  uint64_t lastPacked = 0;
  int calls = 0;
  encoder.setProgress([&](uint64_t unpacked, uint64_t packed) {
    EXPECT_GE(unpacked, lastUnpacked);
    lastUnpacked = unpacked;
    lastPacked = packed;
    calls++;
  });
  const Bytes packed = packFile(&encoder, data, false, {50000});
  EXPECT_GT(calls, 2);
  EXPECT_EQ(lastUnpacked, data.size());
  EXPECT_LE(lastPacked, packed.size());
}

}  // namespace
