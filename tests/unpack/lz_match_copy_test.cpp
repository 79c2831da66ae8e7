// The decoder's faster paths against the plain model of the format: match copies of short,
// overlapping distances, at the window's end and from a source ahead of the destination;
// codes longer than the first lookup of a table; and packed data that ends exactly where a
// symbol does.
#include <gtest/gtest.h>

#include "tests/unpack/lz_test_support.h"

namespace {

using lztest::DecoderFixture;
using lztest::expectDecodes;
using lztest::LzWriter;

const uint32_t WINDOW = LZ_WINDOW_SIZE;

// Distances around the eight-byte pieces of a copy, with lengths below, at and past them.
const uint32_t DISTANCES[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 250};
const uint32_t LENGTHS[] = {3, 7, 8, 9, 15, 16, 17, 24, 100, 258};

// After `lead` bytes of pattern, one long match of every distance and length above, each
// followed by a literal so the next one starts on different bytes.
LzWriter everyShortDistance(size_t lead) {
  LzWriter lz;
  lz.flatTables();
  lztest::writePattern(&lz, lead);
  for (uint32_t distance : DISTANCES) {
    for (uint32_t length : LENGTHS) {
      lz.longMatch(length, distance);
      lz.literal(uint8_t(distance + length));
    }
  }
  for (uint32_t distance = 1; distance <= 256; distance += 17) lz.shortMatch(distance);
  lz.endOfFile();
  return lz;
}

TEST(LzMatchCopy, ShortAndOverlappingDistancesRepeatTheirBytes) {
  expectDecodes(everyShortDistance(300), "inside the window");
}

// The matches start a little before the window's end, so many of them cross it.
TEST(LzMatchCopy, ShortDistancesAcrossTheWindowsEnd) {
  expectDecodes(everyShortDistance(WINDOW - 2000), "across the end");
}

// A distance of nearly the window's size takes its source from just ahead of the
// destination; with the window's size itself the source is the destination.
TEST(LzMatchCopy, SourceAheadOfTheDestination) {
  LzWriter lz;
  lz.flatTables();
  lztest::writePattern(&lz, WINDOW + 1000);
  const uint32_t aheadBy[] = {0, 1, 2, 3, 7, 8, 9, 16, 300};
  for (uint32_t ahead : aheadBy) {
    for (uint32_t length : {3u, 9u, 17u, 258u}) {
      lz.longMatch(length, WINDOW - ahead);
      lz.literal(uint8_t(ahead));
    }
  }
  lz.endOfFile();
  expectDecodes(lz, "source ahead");
}

// Lengths 1 to 15 in one table set: literals and distance slots with codes longer than the
// first lookup of a table decode through its second step.
TEST(LzMatchCopy, CodesLongerThanTheFirstLookup) {
  std::vector<uint8_t> lengths(LZ_TABLE_SET_SIZE, 0);
  uint8_t* const main = lengths.data();
  uint8_t* const dist = main + LZ_MAIN_SYMBOLS;
  uint8_t* const low = dist + LZ_DIST_SYMBOLS;
  uint8_t* const repLen = low + LZ_LOW_DIST_SYMBOLS;
  main['e'] = 1;
  main[256] = 2;
  for (uint32_t s = 271; s < LZ_MAIN_SYMBOLS; ++s) main[s] = 7;
  for (uint32_t s = 'a'; s <= 'z'; ++s) main[s] = s == 'e' ? 1 : 11;
  for (uint32_t s = 258; s < 271; ++s) main[s] = 12;
  for (uint32_t s = 0; s < 'a'; ++s) main[s] = 15;
  dist[0] = 2;
  dist[1] = 2;
  for (uint32_t s = 2; s < LZ_DIST_SYMBOLS; ++s) dist[s] = s % 2 == 0 ? 12 : 15;
  for (uint32_t s = 0; s < LZ_LOW_DIST_SYMBOLS; ++s) low[s] = 5;
  for (uint32_t s = 0; s < LZ_REP_LEN_SYMBOLS; ++s) repLen[s] = 5;

  LzWriter lz;
  lz.tables(lengths);
  for (uint32_t byte = 0; byte < 'a'; ++byte) lz.literal(uint8_t(byte));  // 15-bit codes
  lz.literals("hello, world");
  for (uint32_t distance : {1u, 2u, 4u, 5u, 40u, 90u, 97u}) {  // slots with 2, 12 and 15-bit codes
    lz.longMatch(11, distance);
    lz.literals("e");
  }
  lz.repeatDistance(2, 30);
  lz.shortMatch(7);
  lz.repeatMatch();
  lz.endOfFile();
  expectDecodes(lz, "long codes");
}

// Packed data that ends on a byte boundary right after a symbol: with the end-of-file
// symbol the file ends cleanly; without it every symbol is still decoded, and the read that
// goes on into the missing data is noticed as an overrun (what it decodes lies past the
// file's size).
TEST(LzMatchCopy, PackedDataEndingExactlyAfterASymbol) {
  struct EndCase {
    const char* name;
    bool endOfFile;
    LzReject reject;
  };
  const EndCase cases[] = {
      {"end-of-file symbol last", true, LZ_REJECT_NONE},
      {"a literal last", false, LZ_REJECT_INPUT_OVERRUN},
  };
  for (const EndCase& c : cases) {
    for (size_t literals = 1; literals < 40; ++literals) {
      LzWriter lz;
      lz.flatTables();
      for (size_t i = 0; i < literals; ++i) lz.literal(uint8_t('a' + i % 26));
      if (c.endOfFile) lz.endOfFile();
      if (lz.bits.bitCount() % 8 != 0) continue;
      DecoderFixture f;
      const std::vector<uint8_t> out = f.decodeFile(lz.bits.bytes(), int64_t(lz.expected.size()));
      EXPECT_EQ(lztest::text(out), lztest::text(lz.expected)) << c.name << ", " << literals;
      EXPECT_EQ(f.decoder.reject, c.reject) << c.name << ", " << literals;
    }
  }
}

// Once the stream has said that the packed data ends, it is not asked again for the file.
TEST(LzMatchCopy, TheStreamIsNotAskedAgainAfterItsEnd) {
  LzWriter lz;
  lz.flatTables();
  lz.literals("a short file");
  lz.endOfFile();
  DecoderFixture f;
  EXPECT_EQ(lztest::text(f.decodeFile(lz.bits.bytes(), int64_t(lz.expected.size()))), "a short file");
  ASSERT_EQ(f.stream.requests.size(), 2u);  // the data, then its end
}

}  // namespace
