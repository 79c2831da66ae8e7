// CRC-32: known values, piecewise updates, and the word-at-a-time path against a plain
// bitwise reference at every alignment.
#include "base/crc32.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The register rule one bit at a time, independent of any table.
uint32_t referenceCrc(uint32_t crc, const uint8_t* data, size_t length) {
  // The bits are reflected: the register shifts right and takes the polynomial 0xEDB88320 in when
  // the bit shifted out was 1. The caller gives the start register and gets the raw register back,
  // with no final complement, just as crcUpdate does.
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320u : 0);
  }
  return crc;
}

// The published check values come from starting at CRC32_START and complementing once at the end;
// "123456789" must give 0xCBF43926.
TEST(Crc32, GivesTheStandardValuesWhenComplemented) {
  struct Case {
    const char* text;
    uint32_t crc;
  };
  const Case cases[] = {{"abc", 0x352441C2}, {"123456789", 0xCBF43926}, {"", 0x00000000},
                        {"The quick brown fox jumps over the lazy dog", 0x414FA339}};
  for (const Case& c : cases) {
    // strlen leaves out the terminator, so only the visible characters go into the CRC.
    EXPECT_EQ(~crcUpdate(CRC32_START, c.text, strlen(c.text)), c.crc) << c.text;
  }
}

// crcUpdate does no finishing step, so the register alone carries the state between calls, and
// feeding "a", "b", "c" one at a time must equal one call over "abc".
TEST(Crc32, PiecewiseUpdatesEqualOneUpdate) {
  uint32_t crc = CRC32_START;
  crc = crcUpdate(crc, "a", 1);
  crc = crcUpdate(crc, "b", 1);
  crc = crcUpdate(crc, "c", 1);
  EXPECT_EQ(~crc, 0x352441C2u);
}

TEST(Crc32, ZeroBytesLeaveTheRegisterUnchanged) {
  EXPECT_EQ(crcUpdate(0x12345678, "x", 0), 0x12345678u);
  // With a length of zero the data is not read, so a null pointer must be accepted and the
  // register comes back unchanged.
  EXPECT_EQ(crcUpdate(CRC32_START, nullptr, 0), CRC32_START);
}

TEST(Crc32, DataAtAnOddAddressGivesTheSameValue) {
  // The buffer is 8-aligned, so buffer + 1 is odd and the word-at-a-time path has to handle
  // unaligned leading bytes first.
  alignas(8) char buffer[8] = {'x', 'a', 'b', 'c'};
  EXPECT_EQ(~crcUpdate(CRC32_START, buffer + 1, 3), 0x352441C2u);
}

TEST(Crc32, MatchesTheBitwiseRuleForEveryAlignmentAndLength) {
  std::vector<uint8_t> data(300);
  uint32_t seed = 1;
  for (uint8_t& b : data) {
    seed = seed * 1103515245 + 12345;
    b = uint8_t(seed >> 16);
  }
  const uint8_t* const base = data.data();
  // Sixteen offsets and lengths below 80 cover every split into leading bytes, whole words and
  // trailing bytes; ASSERT stops at the first mismatch so the message names it.
  for (size_t offset = 0; offset < 16; ++offset) {
    for (size_t length = 0; length < 80; ++length) {
      // A start other than CRC32_START shows mistakes in how the incoming register is mixed in.
      ASSERT_EQ(crcUpdate(0xA5A5A5A5, base + offset, length),
                referenceCrc(0xA5A5A5A5, base + offset, length))
          << "offset " << offset << " length " << length;
    }
  }
  EXPECT_EQ(crcUpdate(CRC32_START, base, data.size()), referenceCrc(CRC32_START, base, data.size()));
}

TEST(Crc32, RefillingTheTableChangesNothing) {
  const uint32_t before = crcUpdate(CRC32_START, "table", 5);
  // crcInit fills the table again, and doing that a second time must not change any result.
  crcInit();
  EXPECT_EQ(crcUpdate(CRC32_START, "table", 5), before);
}

}  // namespace
