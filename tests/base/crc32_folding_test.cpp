// The carry-less multiplication path of crcUpdate against the table path: every alignment
// and short length, large buffers, and buffers cut into pieces at arbitrary points. Also
// that the fast path is really taken on processors that have the instruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/crc32.h"

namespace {

std::vector<uint8_t> pseudoRandomBytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> data(size);
  for (uint8_t& b : data) {
    seed = seed * 1103515245 + 12345;
    b = uint8_t(seed >> 16);
  }
  return data;
}

// The register rule one bit at a time, independent of any table.
uint32_t bitwiseCrc(uint32_t crc, const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? CRC32_POLYNOMIAL : 0);
  }
  return crc;
}

// Registers to start from: the usual one, zero (no incoming bits to fold in) and an
// arbitrary one.
const uint32_t START_REGISTERS[] = {CRC32_START, 0, 0x9E3779B9};

TEST(CrcFolding, IsTakenWhereTheProcessorHasCarrylessMultiply) {
#if defined(__x86_64__) || defined(__i386__)
  // The compiler's own detection, independent of ours.
  __builtin_cpu_init();
  EXPECT_EQ(crcUsesCarrylessMultiply(), __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2"));
#else
  EXPECT_FALSE(crcUsesCarrylessMultiply());
#endif
}

TEST(CrcFolding, MatchesTheTablesForEveryAlignmentAndShortLength) {
  const std::vector<uint8_t> data = pseudoRandomBytes(16 + 320, 7);
  for (const uint32_t start : START_REGISTERS) {
    for (size_t offset = 0; offset < 16; ++offset) {
      for (size_t length = 0; length <= 320; ++length) {
        ASSERT_EQ(crcUpdate(start, data.data() + offset, length),
                  crcUpdatePortable(start, data.data() + offset, length))
            << "start " << start << " offset " << offset << " length " << length;
      }
    }
  }
}

TEST(CrcFolding, MatchesTheBitwiseRuleOnLargeBuffers) {
  // Whole strides, a stride plus single blocks, plus a partial block, and odd sizes.
  const size_t sizes[] = {1 << 20, (1 << 20) + 13, 64 * 1000 + 48, 64 * 1000 + 47, 100003};
  const std::vector<uint8_t> data = pseudoRandomBytes((1 << 20) + 32, 99);
  for (const size_t size : sizes) {
    for (const size_t offset : {0, 5}) {
      EXPECT_EQ(crcUpdate(CRC32_START, data.data() + offset, size),
                bitwiseCrc(CRC32_START, data.data() + offset, size))
          << "size " << size << " offset " << offset;
    }
  }
}

TEST(CrcFolding, UniformBuffersGiveTheBitwiseValue) {
  for (const uint8_t fill : {0x00, 0xFF}) {
    const std::vector<uint8_t> data(4096 + 7, fill);
    for (const uint32_t start : START_REGISTERS) {
      EXPECT_EQ(crcUpdate(start, data.data(), data.size()), bitwiseCrc(start, data.data(), data.size()))
          << "fill " << int(fill) << " start " << start;
    }
  }
}

TEST(CrcFolding, AnySplitOfTheDataGivesTheSameValue) {
  const std::vector<uint8_t> data = pseudoRandomBytes(300000, 3);
  const uint32_t whole = crcUpdatePortable(CRC32_START, data.data(), data.size());
  // Piece sizes cycled through: tiny ones that stay with the tables, ones just around the
  // folding threshold, and long ones.
  const std::vector<std::vector<size_t>> patterns = {
      {1}, {127, 128, 129}, {63, 64, 65}, {4096}, {3, 70001}, {200000, 1, 99999}, {16, 255, 1000}};
  for (const std::vector<size_t>& pieces : patterns) {
    uint32_t crc = CRC32_START;
    size_t offset = 0;
    for (size_t n = 0; offset < data.size(); ++n) {
      const size_t size = std::min(pieces[n % pieces.size()], data.size() - offset);
      crc = crcUpdate(crc, data.data() + offset, size);
      offset += size;
    }
    EXPECT_EQ(crc, whole) << "first piece " << pieces[0];
  }
}

}  // namespace
