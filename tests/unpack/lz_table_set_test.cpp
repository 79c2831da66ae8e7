// Table sets of the LZ decoder: the pre-table with its escapes, the length list with its run
// codes, delta coding against the last set and the keep flag.
#include <gtest/gtest.h>

#include "tests/unpack/lz_test_support.h"

namespace {

using lztest::BitWriter;
using lztest::DecoderFixture;
using lztest::LzWriter;

// Main code of the first two fixtures:
// 'a' (97) length 1 -> 0; 'b' (98) 2 -> 10; 256 2 -> 11; everything else absent.
// Pre-table: codes 1, 2, 18, 19 have length 2 -> 00, 01, 10, 11.
void writeAbbaTables(BitWriter* w) {
  w->put(0, 1);      // not a context-model block
  w->put(0, 1);      // no keep flag: absolute lengths
  w->put(0, 4);      // pre 0: absent
  w->put(2, 4);      // pre 1: length 2
  w->put(2, 4);      // pre 2: length 2
  w->put(15, 4);     // escape...
  w->put(13, 4);     // ...13 + 2 = 15 absent codes: pre 3-17
  w->put(2, 4);      // pre 18: length 2
  w->put(2, 4);      // pre 19: length 2
  w->put(3, 2);      // 19: 11 + 7 bits zeros
  w->put(86, 7);     //   97 zeros: symbols 0-96
  w->put(0, 2);      // 1: 'a' length 1
  w->put(1, 2);      // 2: 'b' length 2
  w->put(3, 2);      // 19:
  w->put(127, 7);    //   138 zeros: 99-236
  w->put(3, 2);      // 19:
  w->put(8, 7);      //   19 zeros: 237-255
  w->put(1, 2);      // 2: symbol 256 length 2
  w->put(3, 2);      // 19:
  w->put(127, 7);    //   138 zeros: 257-394
  w->put(3, 2);      // 19:
  w->put(127, 7);    //   138 zeros, cut at the end of the list: 395-403
}

// The lengths writeAbbaTables sends.
std::vector<uint8_t> abbaLengths() {
  std::vector<uint8_t> lengths(LZ_TABLE_SET_SIZE, 0);
  lengths['a'] = 1;
  lengths['b'] = 2;
  lengths[256] = 2;
  return lengths;
}

// Symbols that reach the last entries of the main, low-distance and repeat-length codes and
// distance slots up to 34. A canonical code shifts when any length before a symbol changes,
// so these decode right only if the lengths in force are exactly the ones the writer assumes.
void writeCodeProbe(LzWriter* lz) {
  lztest::writePattern(lz, 140000);  // literals 0-250, then symbol 298 (length 258) over and over
  lz->literal(255);
  lz->longMatch(3, 131073 + 15);     // distance slot 34 with the low value 15
  lz->longMatch(4, 1800, true);      // low-distance symbol 16
  lz->repeatDistance(0, 257);        // repeat-length slot 27, the last entry of the set
}

TEST(LzTableSet, HandBuiltCodeWithZeroRunsDecodesLiterals) {
  BitWriter w;
  writeAbbaTables(&w);
  w.put(0, 1);  // 'a'
  w.put(2, 2);  // 'b'
  w.put(2, 2);  // 'b'
  w.put(0, 1);  // 'a'
  w.put(3, 2);  // 256: end of block
  w.put(0, 1);  //   no new tables: the file ends
  w.put(0, 1);  //   the next solid file keeps these tables
  DecoderFixture f;
  EXPECT_EQ(lztest::text(f.decodeFile(w.bytes(), 4)), "abba");
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);

  // The next solid file starts without a table set, so it still decodes with this code. Its
  // second set is a delta against these lengths: only if they were kept whole, down to the
  // last entry that the run cut at the list's end set to 0, do the deltas give the flat
  // lengths the probe after them is written with.
  LzWriter next;
  next.useTables(abbaLengths());
  next.literals("ba");
  next.newTables(lztest::flatLengths(), true);
  writeCodeProbe(&next);
  next.endOfFile();
  const std::vector<uint8_t> out =
      f.decodeFile(next.bits.bytes(), int64_t(next.expected.size()), true);
  EXPECT_TRUE(out == next.expected);
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
}

// Pre-table: 18 -> 0, 19 -> 10, and codes 1 and 2 of length 15 (a pre-table 15 is sent as
// the escape followed by 0): 110000000000000 and 110000000000001.
TEST(LzTableSet, PreTableEscapeZeroGivesLengthFifteen) {
  BitWriter w;
  w.put(0, 2);                 // LZ block, absolute lengths
  w.put(0, 4);                 // pre 0: absent
  w.put(15, 4);                // pre 1: escape...
  w.put(0, 4);                 //   ...0: length 15
  w.put(15, 4);                // pre 2: escape, 0: length 15
  w.put(0, 4);
  w.put(15, 4);                // escape, 13: 15 absent codes: pre 3-17
  w.put(13, 4);
  w.put(1, 4);                 // pre 18: length 1
  w.put(2, 4);                 // pre 19: length 2
  w.put(2, 2);                 // 19: 98 zeros (0-97)
  w.put(87, 7);
  w.put(0x6000, 15);           // pre 1: 'b' (98) length 1
  w.put(2, 2);                 // 19: 138 zeros (99-236)
  w.put(127, 7);
  w.put(2, 2);                 // 19: 19 zeros (237-255)
  w.put(8, 7);
  w.put(0x6001, 15);           // pre 2: symbol 256 length 2
  w.put(2, 2);                 // 19: 138 zeros (257-394)
  w.put(127, 7);
  w.put(0, 1);                 // 18: 3 + 6 = 9 zeros (395-403)
  w.put(6, 3);
  w.put(0, 1);                 // main code: 'b' -> 0, 256 -> 10
  w.put(0, 1);
  w.put(0, 1);
  w.put(2, 2);                 // end of block, file ends
  w.put(0, 2);
  DecoderFixture f;
  EXPECT_EQ(lztest::text(f.decodeFile(w.bytes(), 3)), "bbb");
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
}

// The flat lengths (main 9, dist 6, low 5, rep 5) sent with repeat runs. Pre-table codes
// 5, 6, 9, 16, 17 have length 3: 000, 001, 010, 011, 100.
void writeFlatTablesWithRuns(BitWriter* w) {
  w->put(0, 2);       // LZ block, absolute lengths
  w->put(15, 4);      // pre 0-4: escape, 3 + 2 = 5 absent codes
  w->put(3, 4);
  w->put(3, 4);       // pre 5: length 3
  w->put(3, 4);       // pre 6: length 3
  w->put(0, 4);       // pre 7: absent
  w->put(0, 4);       // pre 8: absent
  w->put(3, 4);       // pre 9: length 3
  w->put(15, 4);      // pre 10-15: escape, 4 + 2 = 6 absent codes
  w->put(4, 4);
  w->put(3, 4);       // pre 16: length 3
  w->put(3, 4);       // pre 17: length 3
  w->put(0, 4);       // pre 18: absent
  w->put(0, 4);       // pre 19: absent
  w->put(2, 3);       // 9: main symbol 0 length 9
  w->put(4, 3);       // 17: repeat 11 + 127 = 138 times (1-138)
  w->put(127, 7);
  w->put(4, 3);       // 17: 138 more (139-276)
  w->put(127, 7);
  w->put(4, 3);       // 17: 11 + 11 = 22 more (277-298)
  w->put(11, 7);
  w->put(1, 3);       // 6: distance slot 0 length 6
  w->put(4, 3);       // 17: 11 + 37 = 48 times
  w->put(37, 7);
  w->put(3, 3);       // 16: 3 + 5 = 8 times
  w->put(5, 3);
  w->put(3, 3);       // 16: 3 + 0 = 3 times: 59 repeats in all
  w->put(0, 3);
  w->put(0, 3);       // 5: low-distance value 0 length 5
  w->put(4, 3);       // 17: 11 + 5 = 16 times
  w->put(5, 7);
  w->put(4, 3);       // 17: 138 times, cut after the 28 repeat-length entries
  w->put(127, 7);
}

// A run counted wrong moves every length after it, and one not cut at the list's end loses the
// last entries: either way the probe, which needs all four codes flat, decodes wrong.
TEST(LzTableSet, RepeatRunsRebuildTheFlatTables) {
  LzWriter lz;
  writeFlatTablesWithRuns(&lz.bits);
  lz.useTables(lztest::flatLengths());
  lz.literals("runs");
  lz.longMatch(4, 4);
  writeCodeProbe(&lz);
  lz.endOfFile();
  DecoderFixture f;
  const std::vector<uint8_t> out = f.decodeFile(lz.bits.bytes(), int64_t(lz.expected.size()));
  EXPECT_EQ(lztest::text(out).substr(0, 8), "runsruns");
  EXPECT_TRUE(out == lz.expected);
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
}

TEST(LzTableSet, RepeatRunBeforeAnyLengthIsRejected) {
  BitWriter w;
  w.put(0, 2);
  for (int i = 0; i < 16; ++i) w.put(0, 4);  // pre 0-15 absent
  w.put(1, 4);                               // pre 16: length 1 -> code 0
  for (int i = 0; i < 3; ++i) w.put(0, 4);   // pre 17-19 absent
  w.put(0, 1);                               // 16 at the first position
  w.put(0, 3);
  for (int i = 0; i < 40; ++i) w.put(0, 8);
  DecoderFixture f;
  EXPECT_TRUE(f.decodeFile(w.bytes(), 10).empty());
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_RUN_AT_START);
}

// A second set in mid-file with the keep flag: every main length grows by 1 (delta code 1),
// the low-distance lengths by 12 (5 + 12 = 17 = 1 mod 16), the others stay (delta 0). The
// symbols after it are written with those sums: main codes of 10 bits, distance slots of 6,
// the low values 0 and 1 as the one-bit codes 0 and 1, repeat-length slots of 5.
TEST(LzTableSet, KeepFlagAddsTheNewLengthsToTheOldModuloSixteen) {
  LzWriter lz;
  lz.flatTables();
  lz.literals("old");
  lz.symbol(256);
  lz.bits.put(1, 1);  // new table set follows
  lz.bits.alignToByte();
  lz.bits.put(0, 1);  // LZ block
  lz.bits.put(1, 1);  // keep flag
  for (int i = 0; i < 20; ++i) lz.bits.put(lztest::PRE_BITS, 4);
  std::vector<uint8_t> sums = lztest::flatLengths();
  for (uint32_t i = 0; i < LZ_TABLE_SET_SIZE; ++i) {
    const bool isMain = i < LZ_MAIN_SYMBOLS;
    const bool isLow = i >= LZ_MAIN_SYMBOLS + LZ_DIST_SYMBOLS &&
                       i < LZ_MAIN_SYMBOLS + LZ_DIST_SYMBOLS + LZ_LOW_DIST_SYMBOLS;
    lz.bits.put(isMain ? 1 : isLow ? 12 : 0, lztest::PRE_BITS);
    if (isMain) sums[i] = 10;
    if (isLow) sums[i] = 1;
  }
  lz.useTables(sums);
  lz.literals("new, with main codes one bit longer: ");
  lz.longMatch(3, 33);        // distance slot 10, low value 0
  lz.longMatch(3, 34);        // low value 1
  lz.repeatDistance(0, 257);  // repeat-length slot 27
  lz.endOfFile();
  DecoderFixture f;
  const std::vector<uint8_t> out = f.decodeFile(lz.bits.bytes(), int64_t(lz.expected.size()));
  EXPECT_EQ(lztest::text(out).substr(0, 6), "oldnew");
  EXPECT_TRUE(out == lz.expected) << lztest::text(out);
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
}

// Without the keep flag the same codes are absolute lengths: main code 1 for every symbol
// would be an over-full code, so send the flat lengths again and check they were not added.
TEST(LzTableSet, WithoutKeepFlagTheLengthsAreAbsolute) {
  LzWriter lz;
  lz.flatTables();
  lz.literals("one");
  lz.newTables(false);
  lz.literals("two");
  lz.newTables(true);  // keep: delta 0 against flat gives flat again
  lz.literals("three");
  lz.endOfFile();
  DecoderFixture f;
  EXPECT_EQ(lztest::text(f.decodeFile(lz.bits.bytes(), 11)), "onetwothree");
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
}

TEST(LzTableSet, TableSetCutShortIsReportedAsTruncated) {
  LzWriter lz;
  lz.flatTables();
  std::vector<uint8_t> bytes = lz.bits.bytes();
  bytes.resize(bytes.size() / 2);
  DecoderFixture f;
  EXPECT_TRUE(f.decodeFile(bytes, 10).empty());
  EXPECT_TRUE(f.decoder.reject == LZ_REJECT_INPUT_OVERRUN ||
              f.decoder.reject == LZ_REJECT_TABLE_TRUNCATED)
      << int(f.decoder.reject);
}

}  // namespace
