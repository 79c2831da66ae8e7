// The decoder's fast loop against the plain model of the format: streams built so that the
// symbols in question lie far from the end of the packed data, the window's end and the
// flush point (where the fast loop takes them), and streams whose hand-over to the careful
// steps falls on every kind of symbol and every place near those ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/unpack/lz_test_support.h"

namespace {

using lztest::expectDecodes;
using lztest::LzWriter;

const uint32_t WINDOW = LZ_WINDOW_SIZE;

// Literals that keep every symbol before them far from the end of the packed data.
const size_t TAIL_LITERALS = 200;

void writeTail(LzWriter* lz) {
  for (size_t i = 0; i < TAIL_LITERALS; ++i) lz->literal(uint8_t(i * 7));
}

// Overlapping copies of every short distance a word-wide copy must widen, by each kind of
// match that copies: a long match, the repeat of a recent distance and the repeat of the
// last match, with lengths around the copy's pieces and the longest.
TEST(LzFastLoop, ShortDistancesRepeatTheirBytesInEveryMatchKind) {
  const uint32_t distances[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 32, 33};
  const uint32_t lengths[] = {3, 4, 8, 9, 16, 17, 33, 100, 258};
  LzWriter lz;
  lz.flatTables();
  lztest::writePattern(&lz, 600);
  for (uint32_t distance : distances) {
    for (uint32_t length : lengths) {
      lz.longMatch(length, distance);
      lz.literal(uint8_t(distance * 31 + length));
      lz.repeatDistance(0, length < 257 ? length : 257);
      lz.repeatMatch();
      lz.literal(uint8_t(length));
    }
  }
  writeTail(&lz);
  lz.endOfFile();
  expectDecodes(lz, "short distances");
}

// Codes as long as the format allows where a step reads the most bits: the distance slots
// from 44 up (each with 16 or 18 extra bits), the low-distance values, the repeat-distance
// symbols and their long length slots. A distance code with its upper bits and the low code
// after it, or a main code with a repeat length code and its bits, are more than a 32-bit
// buffer holds after a refill.
std::vector<uint8_t> longestCodes() {
  std::vector<uint8_t> lengths = lztest::flatLengths();
  uint8_t* const main = lengths.data();
  uint8_t* const dist = main + LZ_MAIN_SYMBOLS;
  uint8_t* const low = dist + LZ_DIST_SYMBOLS;
  uint8_t* const repLen = low + LZ_LOW_DIST_SYMBOLS;
  for (uint32_t s = 259; s < 263; ++s) main[s] = 15;
  // Slot 59 takes 1 bit, slot 58 2 bits, ... slot 46 14 bits; slots 45 and 44 15 bits.
  for (uint32_t slot = 0; slot < LZ_DIST_SYMBOLS; ++slot) dist[slot] = uint8_t(slot >= 46 ? 60 - slot : slot >= 44 ? 15 : 0);
  // Value v takes v bits up to 14, 15 and 16 take 15; 0 has no code (no distance here uses it).
  for (uint32_t value = 0; value < LZ_LOW_DIST_SYMBOLS; ++value) low[value] = uint8_t(value < 15 ? value : 15);
  // Slot 27 takes 1 bit ... slot 14 14 bits; slots 15 and 16 15 bits; lengths from 26 up.
  for (uint32_t slot = 0; slot < LZ_REP_LEN_SYMBOLS; ++slot) repLen[slot] = uint8_t(slot >= 17 ? 28 - slot : slot >= 15 ? 15 : slot == 14 ? 14 : 0);
  return lengths;
}

// Far distances (with their length bonus and low-distance codes, a repeated one last) in the
// middle of a long stream, among recent distances that move to the front.
TEST(LzFastLoop, FarDistancesAndTheirLowCodes) {
  struct FarCase {
    const char* name;
    std::vector<uint8_t> lengths;
    std::vector<uint32_t> distances;
  };
  const FarCase cases[] = {
      {"short codes", lztest::flatLengths(), {0x1FFF, 0x2000, 0x3FFFF, 0x40000, 0x40001, 250000, 299999}},
      // Low values of 13 to 15 (the longest codes), above slot 44.
      {"15-bit codes", longestCodes(),
       {786433 + 30, 786433 + 65535, 851983, 1048576 + 15, 1048577 + 262143, 2000000 + 14, 4194304 - 2,
        4194304 - 1}},
  };
  for (const FarCase& c : cases) {
    LzWriter lz;
    lz.flatTables();
    const uint32_t farthest = *std::max_element(c.distances.begin(), c.distances.end());
    lztest::writePattern(&lz, farthest + 1000);
    lz.newTables(c.lengths, false);
    for (uint32_t distance : c.distances) {
      lz.longMatch(258, distance);
      lz.literal(uint8_t(distance));
      lz.repeatDistance(0, 40);
      lz.literal(uint8_t(distance >> 8));
      lz.longMatch(5, distance + 16 <= WINDOW ? distance + 16 : distance - 16);
      lz.repeatDistance(1, 100);
      lz.repeatDistance(3, 257);
    }
    lz.longMatch(6, c.distances.back(), true);
    lz.longMatch(7, c.distances.front());
    writeTail(&lz);
    lz.endOfFile();
    expectDecodes(lz, c.name);
  }
}

// The window fills up while symbols go on: the first time round the window's end and the
// flush point coincide, the second time they lie apart. Matches start at every place near
// the window's end, so some cross it and wrap to the start.
TEST(LzFastLoop, MatchesAcrossTheWindowsEnd) {
  const size_t leads[] = {WINDOW - 3000, 2 * size_t(WINDOW) - 3000};
  for (size_t lead : leads) {
    LzWriter lz;
    lz.flatTables();
    lztest::writePattern(&lz, lead);
    for (uint32_t i = 0; i < 50; ++i) {
      lz.longMatch(258, 251);
      lz.longMatch(3 + i % 7, 1 + i % 17);
      lz.literal(uint8_t(i));
      lz.repeatDistance(1, 257);
    }
    writeTail(&lz);
    lz.endOfFile();
    expectDecodes(lz, "lead " + std::to_string(lead));
  }
}

// Table sets inside a long stream: new lengths (absolute and as a delta) take effect for the
// very next symbol, and the file goes on with symbols of both kinds after them.
TEST(LzFastLoop, TableSetsInsideTheStream) {
  std::vector<uint8_t> skewed = lztest::flatLengths();
  for (uint32_t s = 0; s < 256; ++s) skewed[s] = uint8_t(s < 64 ? 8 : s < 128 ? 10 : 11);
  for (uint32_t s = 256; s < LZ_MAIN_SYMBOLS; ++s) skewed[s] = 9;
  const std::vector<uint8_t>* const sets[] = {&skewed, nullptr, &skewed};
  LzWriter lz;
  lz.flatTables();
  lztest::writePattern(&lz, 1000);
  bool keep = false;
  for (const std::vector<uint8_t>* set : sets) {
    for (uint32_t i = 0; i < 40; ++i) {
      lz.literal(uint8_t(i * 5));
      lz.longMatch(10 + i, 3 + i * 13);
    }
    lz.newTables(set != nullptr ? *set : lztest::flatLengths(), keep);
    keep = !keep;
    lz.literals("after the table set");
    lz.repeatDistance(0, 20);
  }
  writeTail(&lz);
  lz.endOfFile();
  expectDecodes(lz, "table sets");
}

// Packed data that ends on a byte boundary right after its last symbol, of every kind, with
// the symbols before it decoded fast up to every place near the end: the whole file comes
// out. Without the end-of-file symbol the read that goes on into the missing data is
// noticed as an overrun.
TEST(LzFastLoop, PackedDataEndingRightAfterAnySymbol) {
  enum LastSymbol { LITERAL, LONG_MATCH, SHORT_MATCH, REPEAT_DISTANCE, REPEAT_MATCH, END_OF_FILE };
  struct EndCase {
    const char* name;
    LastSymbol last;
    LzReject reject;
  };
  const EndCase cases[] = {
      {"a literal", LITERAL, LZ_REJECT_INPUT_OVERRUN},
      {"a long match", LONG_MATCH, LZ_REJECT_INPUT_OVERRUN},
      {"a short match", SHORT_MATCH, LZ_REJECT_INPUT_OVERRUN},
      {"a recent distance", REPEAT_DISTANCE, LZ_REJECT_INPUT_OVERRUN},
      {"the last match again", REPEAT_MATCH, LZ_REJECT_INPUT_OVERRUN},
      {"the end-of-file symbol", END_OF_FILE, LZ_REJECT_NONE},
  };
  for (const EndCase& c : cases) {
    int aligned = 0;
    for (uint32_t count = 0; count < 120; ++count) {
      LzWriter lz;
      lz.flatTables();
      lztest::writePattern(&lz, 300);
      for (uint32_t i = 0; i < count; ++i) {
        if (i % 3 == 0) lz.longMatch(4 + i % 9, 1 + i % 40);
        lz.literal(uint8_t('a' + i % 26));
      }
      switch (c.last) {
        case LITERAL: lz.literal('z'); break;
        case LONG_MATCH: lz.longMatch(258, 300); break;
        case SHORT_MATCH: lz.shortMatch(5); break;
        case REPEAT_DISTANCE: lz.repeatDistance(2, 100); break;
        case REPEAT_MATCH: lz.repeatMatch(); break;
        case END_OF_FILE: lz.endOfFile(); break;
      }
      if (lz.bits.bitCount() % 8 != 0) continue;
      ++aligned;
      expectDecodes(lz, std::string(c.name) + " after " + std::to_string(count), c.reject);
    }
    EXPECT_GE(aligned, 8) << c.name;
  }
}

}  // namespace
