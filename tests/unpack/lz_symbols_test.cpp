// Symbol kinds of the LZ decoder under the flat table set (main symbol n is n in 9 bits,
// distance slot n is n in 6 bits, low value and repeat-length slot n are n in 5 bits).
#include <gtest/gtest.h>

#include "tests/unpack/lz_test_support.h"

namespace {

using lztest::DecoderFixture;
using lztest::LzWriter;

std::vector<uint8_t> decodeAll(DecoderFixture* f, LzWriter* lz) {
  return f->decodeFile(lz->bits.bytes(), int64_t(lz->expected.size()));
}

TEST(LzSymbols, LiteralsOnly) {
  LzWriter lz;
  lz.flatTables();
  lz.literals("Literal bytes \x01\xff only");
  lz.endOfFile();
  DecoderFixture f;
  EXPECT_EQ(decodeAll(&f, &lz), lz.expected);
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
}

struct MatchCase {
  const char* name;
  void (*write)(LzWriter*);
  const char* expected;
};

// Each case spells its fields; the expected text is worked out by hand.
const MatchCase MATCH_CASES[] = {
    {"long match, slot with extra bits",
     [](LzWriter* lz) {
       lz->literals("abcdefghij");
       lz->symbol(273);      // length slot 2: 2 + 3 = 5
       lz->bits.put(6, 6);   // distance slot 6: base 8, 2 extra bits
       lz->bits.put(1, 2);   //   8 + 1 + 1 = distance 10
     },
     "abcdefghijabcde"},
    {"long match, length with extra bits",
     [](LzWriter* lz) {
       lz->literals("0123456789");
       lz->symbol(283);      // length slot 12: base 16, 2 extra bits
       lz->bits.put(1, 2);   //   16 + 3 + 1 = 20
       lz->bits.put(6, 6);   // distance slot 6: base 8, 2 extra bits
       lz->bits.put(1, 2);   //   8 + 1 + 1 = distance 10
     },
     "012345678901234567890123456789"},
    {"overlapping match repeats one byte",
     [](LzWriter* lz) {
       lz->literals("a");
       lz->symbol(278);      // length slot 7: 7 + 3 = 10
       lz->bits.put(0, 6);   // distance slot 0: distance 1
     },
     "aaaaaaaaaaa"},
    {"overlapping match repeats a pair",
     [](LzWriter* lz) {
       lz->literals("ab");
       lz->symbol(275);      // length slot 4: 4 + 3 = 7
       lz->bits.put(1, 6);   // distance slot 1: distance 2
     },
     "ababababa"},
    {"symbol 258 repeats the last match",
     [](LzWriter* lz) {
       lz->literals("xyz");
       lz->symbol(271);      // length 3
       lz->bits.put(2, 6);   // distance 3
       lz->literals("-");
       lz->symbol(258);      // again 3 bytes from distance 3
     },
     "xyzxyz-yz-"},
    {"symbol 258 without an earlier match copies nothing",
     [](LzWriter* lz) {
       lz->literals("ab");
       lz->symbol(258);
       lz->literals("c");
     },
     "abc"},
    {"short distances 263-270",
     [](LzWriter* lz) {
       lz->literals("abcdefgh");
       lz->symbol(263);      // slot 0: base 0, 2 bits
       lz->bits.put(3, 2);   //   distance 4
       lz->symbol(264);      // slot 1: base 4, 2 bits
       lz->bits.put(0, 2);   //   distance 5
     },
     "abcdefgheffg"},
};

TEST(LzSymbols, MatchKindsGiveTheHandWorkedOutput) {
  for (const MatchCase& c : MATCH_CASES) {
    LzWriter lz;
    lz.flatTables();
    c.write(&lz);
    lz.endOfFile();
    DecoderFixture f;
    const std::string expected = c.expected;
    EXPECT_EQ(lztest::text(f.decodeFile(lz.bits.bytes(), int64_t(expected.size()))), expected)
        << c.name;
    EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE) << c.name;
  }
}

// Distance slot 13 (base 96, 5 extra bits) sends one high bit and a low value with its own
// code; the repeat symbol 16 reuses the last low value for this and the next 15 distances,
// which then send no low code at all. The last match sends the repeat symbol again once the
// count has run out, so it reads as a symbol only then, and reuses the last explicit value.
TEST(LzSymbols, LowDistanceCodeAndItsRepeatCount) {
  LzWriter lz;
  lz.flatTables();
  std::string prefix;
  for (int i = 0; i < 130; ++i) prefix += char('A' + i % 53);
  lz.literals(prefix);
  std::vector<uint32_t> distances;
  lz.symbol(271);         // length 3
  lz.bits.put(13, 6);     // slot 13
  lz.bits.put(0, 1);      //   high bit 0
  lz.bits.put(3, 5);      //   low value 3: distance 96 + 1 + 3 = 100
  distances.push_back(100);
  lz.symbol(271);
  lz.bits.put(13, 6);
  lz.bits.put(0, 1);
  lz.bits.put(16, 5);     //   repeat: low 3 again, 15 more to come
  distances.push_back(100);
  for (int i = 0; i < 15; ++i) {
    lz.symbol(271);
    lz.bits.put(13, 6);
    lz.bits.put(1, 1);    //   high bit 1 (+16), low value implied: 116
    distances.push_back(116);
  }
  lz.symbol(271);
  lz.bits.put(13, 6);
  lz.bits.put(0, 1);
  lz.bits.put(5, 5);      //   explicit again: 96 + 1 + 5 = 102
  distances.push_back(102);
  lz.symbol(271);
  lz.bits.put(13, 6);
  lz.bits.put(1, 1);
  lz.bits.put(16, 5);     //   repeat: low 5 again, 96 + 1 + 16 + 5 = 118
  distances.push_back(118);
  lz.symbol(256);
  lz.bits.put(0, 2);

  std::vector<uint8_t> expected(prefix.begin(), prefix.end());
  for (uint32_t distance : distances) {
    for (int k = 0; k < 3; ++k) expected.push_back(expected[expected.size() - distance]);
  }
  DecoderFixture f;
  EXPECT_EQ(f.decodeFile(lz.bits.bytes(), int64_t(expected.size())), expected);
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
}

// Slots below 10 read all extra bits at once; no low code follows.
TEST(LzSymbols, SmallDistanceSlotsReadTheirExtraBitsWhole) {
  LzWriter lz;
  lz.flatTables();
  lz.literals("0123456789ABCDEFGHIJKLMNOPQRSTUV");
  lz.symbol(271);
  lz.bits.put(9, 6);   // slot 9: base 24, 3 extra bits
  lz.bits.put(7, 3);   //   24 + 1 + 7 = 32
  lz.symbol(256);
  lz.bits.put(0, 2);
  DecoderFixture f;
  EXPECT_EQ(lztest::text(f.decodeFile(lz.bits.bytes(), 35)),
            "0123456789ABCDEFGHIJKLMNOPQRSTUV012");
}

struct BonusCase {
  uint32_t distance;
  uint32_t codedLength;
  uint32_t length;
};

// Symbol 258 after the match repeats it with the length the decoder took, bonus included.
TEST(LzSymbols, FarDistancesAddToTheLength) {
  const BonusCase cases[] = {
      {0x1FFF, 258, 258}, {0x2000, 258, 259}, {0x3FFFF, 258, 259},
      {0x40000, 258, 260}, {0x40000, 3, 5},   {0x2000, 3, 4},
  };
  for (const BonusCase& c : cases) {
    LzWriter lz;
    lz.flatTables();
    lztest::writePattern(&lz, 0x40000 + 7);
    const size_t before = lz.expected.size();
    lz.longMatch(c.codedLength, c.distance);
    ASSERT_EQ(lz.expected.size() - before, c.length);
    lz.repeatMatch();
    lz.literals("!");
    lz.endOfFile();
    DecoderFixture f;
    const std::vector<uint8_t> out = f.decodeFile(lz.bits.bytes(), int64_t(lz.expected.size()));
    EXPECT_EQ(out.size(), before + 2 * c.length + 1) << std::hex << c.distance;
    EXPECT_TRUE(out == lz.expected) << std::hex << c.distance;
  }
}

// Twelve new distinct bytes, then a 2-byte copy at recent distance `index`: its bytes tell
// which distance (1 to 12) was in that place.
void probeRecent(LzWriter* lz, uint32_t index) {
  lz->literals("ABCDEFGHIJKL");
  lz->repeatDistance(index, 2);
}

// The recent distances after matches at 5, 7, 9, 11 are 11, 9, 7, 5. Symbol 262 takes the
// oldest (5) to the front: 5, 11, 9, 7; then 260 takes 11: 11, 5, 9, 7. Symbol 258 then
// repeats the last match (2 bytes at 11), and four probes of the oldest place read the
// whole order: each takes the oldest to the front, so they find 7, 9, 5 and 11.
TEST(LzSymbols, RepeatDistanceMovesTheUsedOneToTheFront) {
  LzWriter lz;
  lz.flatTables();
  lz.literals("abcdefghijklmnop");
  for (uint32_t distance : {5u, 7u, 9u, 11u}) lz.longMatch(3, distance);
  lz.repeatDistance(3, 13);  // repeat-length slot 9: base 10, 1 bit -> 2 + 10 + 1 = 13
  lz.repeatDistance(1, 2);   // slot 0: length 2
  lz.literals("ABCDEFGHIJKL");
  lz.repeatMatch();
  for (int i = 0; i < 4; ++i) probeRecent(&lz, 3);
  lz.endOfFile();
  const std::string probes = "ABCDEFGHIJKLBC" "ABCDEFGHIJKLFG" "ABCDEFGHIJKLDE"
                             "ABCDEFGHIJKLHI" "ABCDEFGHIJKLBC";
  ASSERT_EQ(lztest::text(lz.expected).substr(lz.expected.size() - probes.size()), probes);
  DecoderFixture f;
  EXPECT_EQ(decodeAll(&f, &lz), lz.expected);
}

// 258 repeats distance 7 but leaves the four alone, so 260 still finds 5 in second place, and
// after it 5 and 7 are the two most recent.
TEST(LzSymbols, RepeatMatchLeavesRecentDistancesAlone) {
  LzWriter lz;
  lz.flatTables();
  lz.literals("0123456789");
  lz.longMatch(3, 5);
  lz.longMatch(4, 7);
  lz.repeatMatch();
  lz.repeatDistance(1, 3);
  probeRecent(&lz, 0);
  probeRecent(&lz, 1);
  lz.endOfFile();
  const std::string probes = "ABCDEFGHIJKLHI" "ABCDEFGHIJKLFG";
  ASSERT_EQ(lztest::text(lz.expected).substr(lz.expected.size() - probes.size()), probes);
  DecoderFixture f;
  EXPECT_EQ(decodeAll(&f, &lz), lz.expected);
}

TEST(LzSymbols, EveryShortDistanceSlot) {
  LzWriter lz;
  lz.flatTables();
  lztest::writePattern(&lz, 300);
  for (uint32_t distance : {1u, 4u, 5u, 8u, 9u, 16u, 17u, 32u, 33u, 64u, 65u, 128u, 129u,
                            192u, 193u, 256u}) {
    lz.shortMatch(distance);
  }
  // The last short match is the one symbol 258 repeats and the most recent distance: 256
  // back lies in the pattern, where no other distance finds the same 100 bytes. The literal
  // keeps a longer repeat from running on into the same bytes the next copy gives.
  lz.repeatMatch();
  lz.literals("!");
  lz.repeatDistance(0, 100);
  lz.endOfFile();
  DecoderFixture f;
  EXPECT_EQ(decodeAll(&f, &lz), lz.expected);
}

// The end-of-file flag asks the next solid file to start with a table set: read as symbols,
// those bits would give other bytes.
TEST(LzSymbols, EndOfFileIgnoresTheBitsAfterIt) {
  LzWriter lz;
  lz.flatTables();
  lz.literals("ab");
  lz.endOfFile(true);
  lz.literals("cd");
  DecoderFixture f;
  EXPECT_EQ(lztest::text(f.decodeFile(lz.bits.bytes(), 4)), "ab");
  EXPECT_EQ(f.decoder.written(), 2);
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);

  LzWriter next;
  next.flatTables();
  next.literals("ef");
  next.endOfFile();
  EXPECT_EQ(lztest::text(f.decodeFile(next.bits.bytes(), 2, true)), "ef");
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
}

TEST(LzSymbols, OnlyVersions29And36AreDecoded) {
  for (uint32_t version : {20u, 26u, 29u, 36u, 50u}) {
    LzWriter lz;
    lz.flatTables();
    lz.literals("v");
    lz.endOfFile();
    DecoderFixture f;
    const bool known = version == 29 || version == 36;
    EXPECT_EQ(lztest::text(f.decodeFile(lz.bits.bytes(), 1, false, version)), known ? "v" : "");
    EXPECT_EQ(f.decoder.reject, known ? LZ_REJECT_NONE : LZ_REJECT_VERSION);
    EXPECT_EQ(f.stream.requests.empty(), !known);
  }
}

}  // namespace
