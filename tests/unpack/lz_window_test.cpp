// The LZ decoder's window: wrap-around, when it is written out, clipping to the file's size,
// the window filled up to the flush point, and files of a solid run.
#include <gtest/gtest.h>

#include "tests/unpack/lz_test_support.h"

namespace {

using lztest::DecoderFixture;
using lztest::LzWriter;

const uint32_t WINDOW = LZ_WINDOW_SIZE;

// The write sizes the flush rule gives: before each symbol, when fewer than 260 bytes are
// free before the flush point and something is unwritten, everything unwritten goes out;
// the rest goes out at the end. Written independently of the decoder from the symbol sizes.
std::vector<int32_t> flushesByRule(const std::vector<uint32_t>& steps) {
  std::vector<int32_t> writes;
  uint64_t position = 0;
  uint64_t flushed = 0;
  for (uint32_t step : steps) {
    const uint64_t unwritten = position - flushed;
    if (unwritten != 0 && WINDOW - unwritten % WINDOW < 260) {
      // a flush writes the range in two pieces when it wraps past the window's end
      const uint64_t start = flushed % WINDOW;
      const uint64_t first = start + unwritten > WINDOW ? WINDOW - start : unwritten;
      writes.push_back(int32_t(first));
      if (first < unwritten) writes.push_back(int32_t(unwritten - first));
      flushed = position;
    }
    position += step;
  }
  const uint64_t unwritten = position - flushed;
  const uint64_t start = flushed % WINDOW;
  const uint64_t first = start + unwritten > WINDOW ? WINDOW - start : unwritten;
  if (first > 0) writes.push_back(int32_t(first));
  if (first < unwritten) writes.push_back(int32_t(unwritten - first));
  return writes;
}

TEST(LzWindow, OutputLongerThanTheWindowWrapsAround) {
  LzWriter lz;
  lz.flatTables();
  lztest::writePattern(&lz, WINDOW - 100);
  lz.longMatch(258, 251);       // crosses the window's end
  lz.longMatch(10, WINDOW);     // the byte a whole window back
  lz.longMatch(200, 300000);    // source before the end, destination after it
  lz.literals("end");
  lz.endOfFile();
  DecoderFixture f;
  const std::vector<uint8_t> out = f.decodeFile(lz.bits.bytes(), int64_t(lz.expected.size()));
  ASSERT_EQ(out.size(), lz.expected.size());
  EXPECT_TRUE(out == lz.expected);
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
  EXPECT_EQ(f.stream.writes, flushesByRule(lz.steps));
}

struct ClipCase {
  const char* name;
  size_t decoded;    // bytes the stream decodes to
  int64_t destSize;  // the file's size
};

TEST(LzWindow, OutputIsClippedToTheFileSize) {
  const ClipCase cases[] = {
      {"size ends inside a match", 40, 15},
      {"size ends inside the last flush", 5000, 4321},
      {"size is passed at a flush in mid-stream", WINDOW + 5000, 1000000},
      {"size equals the output", 5000, 5000},
      {"size zero", 300, 0},
  };
  for (const ClipCase& c : cases) {
    LzWriter lz;
    lz.flatTables();
    lztest::writePattern(&lz, c.decoded);
    lz.endOfFile();
    DecoderFixture f;
    const std::vector<uint8_t> out = f.decodeFile(lz.bits.bytes(), c.destSize);
    ASSERT_EQ(out.size(), size_t(c.destSize)) << c.name;
    EXPECT_TRUE(std::equal(out.begin(), out.end(), lz.expected.begin())) << c.name;
    EXPECT_GE(f.decoder.written(), c.destSize) << c.name;
    EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE) << c.name;
  }
}

// Decoding stops at the first flush past the size: the rest of the stream is not read.
TEST(LzWindow, DecodingEndsAtTheFirstFlushPastTheSize) {
  LzWriter lz;
  lz.flatTables();
  lztest::writePattern(&lz, 3 * size_t(WINDOW));
  lz.endOfFile();
  DecoderFixture f;
  f.decodeFile(lz.bits.bytes(), 1000);
  EXPECT_LT(f.decoder.written(), int64_t(WINDOW));
  EXPECT_LT(f.stream.position, lz.bits.bytes().size());
}

struct FullWindowCase {
  const char* name;
  uint32_t before;            // bytes decoded before the far match
  bool repeatWithSymbol258;   // fill the rest with symbol 258 after the far match
  std::vector<int32_t> writes;
};

// A 258-byte match at distance 0x40000 is 260 bytes long. When exactly 260 bytes are free
// before the flush point, it would fill the window to that point; the bytes so far are then
// written first. With one byte more free, the usual flush rule applies unchanged.
TEST(LzWindow, MatchThatFillsTheFreeSpaceExactlyLosesNothing) {
  const FullWindowCase cases[] = {
      {"260 bytes free, long match", WINDOW - 260, false, {int32_t(WINDOW - 260), 260, 1}},
      {"260 bytes free, symbol 258 repeats a 260-byte match", WINDOW - 520, true,
       {int32_t(WINDOW - 260), 260, 1}},
      {"261 bytes free: the usual flush", WINDOW - 261, false, {int32_t(WINDOW - 1), 1}},
      {"259 bytes free: flushed before the match", WINDOW - 259, false,
       {int32_t(WINDOW - 259), 259, 2}},
  };
  for (const FullWindowCase& c : cases) {
    LzWriter lz;
    lz.flatTables();
    lztest::writePattern(&lz, c.before);
    lz.longMatch(258, 0x40000);
    if (c.repeatWithSymbol258) lz.repeatMatch();
    lz.literals("!");
    lz.endOfFile();
    DecoderFixture f;
    const std::vector<uint8_t> out = f.decodeFile(lz.bits.bytes(), int64_t(lz.expected.size()));
    ASSERT_EQ(out.size(), lz.expected.size()) << c.name;
    EXPECT_TRUE(out == lz.expected) << c.name;
    EXPECT_EQ(f.stream.writes, c.writes) << c.name;
  }
}

// Where the flush rule alone never lets the window fill up, the writes are exactly those of
// the rule.
TEST(LzWindow, StreamsThatNeverFillTheWindowKeepTheRuleFlushPoints) {
  for (uint32_t before : {WINDOW - 261, WINDOW - 2000, 2 * WINDOW - 7}) {
    LzWriter lz;
    lz.flatTables();
    lztest::writePattern(&lz, before);
    lz.longMatch(258, 0x40000);
    lz.repeatMatch();
    lz.literals("?");
    lz.endOfFile();
    DecoderFixture f;
    const std::vector<uint8_t> out = f.decodeFile(lz.bits.bytes(), int64_t(lz.expected.size()));
    EXPECT_TRUE(out == lz.expected) << before;
    EXPECT_EQ(f.stream.writes, flushesByRule(lz.steps)) << before;
  }
}

TEST(LzWindow, ExactFillThatReachesTheFileSizeStopsAtOnce) {
  LzWriter lz;
  lz.flatTables();
  lztest::writePattern(&lz, WINDOW - 260);
  lz.longMatch(258, 0x40000);
  lz.endOfFile();
  DecoderFixture f;
  const std::vector<uint8_t> out = f.decodeFile(lz.bits.bytes(), 100);
  EXPECT_EQ(out.size(), 100u);
  EXPECT_EQ(f.stream.writes, std::vector<int32_t>{100});
  EXPECT_EQ(f.decoder.written(), int64_t(WINDOW - 260));
}

// Three files of one solid run: the second starts without tables (the first ended with the
// flag clear) and uses the first file's bytes and distances; the third starts with a table
// set because the second asked for one. A decoder that read a table set where none is, or
// took one for symbols, would give other bytes.
TEST(LzWindow, SolidFilesContinueWindowTablesAndDistances) {
  LzWriter lz;
  lz.flatTables();
  lz.literals("Hello, solid world. ");
  lz.longMatch(5, 7);
  lz.endOfFile(false);
  const std::vector<uint8_t> first = lz.takeBits();
  const size_t firstSize = lz.expected.size();

  lz.literals("More: ");
  lz.longMatch(12, uint32_t(lz.expected.size()));  // back to the start of the first file
  lz.repeatDistance(1, 4);                         // distance 7 from the first file
  lz.repeatMatch();
  lz.endOfFile(true);
  const std::vector<uint8_t> second = lz.takeBits();
  const size_t secondSize = lz.expected.size() - firstSize;

  lz.flatTables();
  lz.literals("Third ");
  lz.longMatch(6, uint32_t(lz.expected.size() - firstSize));  // start of the second file
  lz.endOfFile();
  const std::vector<uint8_t> third = lz.takeBits();
  const size_t thirdSize = lz.expected.size() - firstSize - secondSize;

  DecoderFixture f;
  std::vector<uint8_t> all = f.decodeFile(first, int64_t(firstSize));
  const std::vector<uint8_t> out2 = f.decodeFile(second, int64_t(secondSize), true);
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
  all.insert(all.end(), out2.begin(), out2.end());
  const std::vector<uint8_t> out3 = f.decodeFile(third, int64_t(thirdSize), true);
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
  all.insert(all.end(), out3.begin(), out3.end());
  EXPECT_EQ(lztest::text(all), lztest::text(lz.expected));
}

// A file that is not solid starts from a clean state even after a solid run: no last match,
// all recent distances 0 and the window position 0. The window's bytes stay, so a copy at
// distance 0 gives back what the first file left at that position: the pattern's bytes 2-4
// after "xy". Kept distances (251 here) or a kept position (1000) would give other bytes.
TEST(LzWindow, NonSolidFileResetsDistancesAndWindowPosition) {
  LzWriter lz;
  lz.flatTables();
  lztest::writePattern(&lz, 1000);
  lz.endOfFile();
  DecoderFixture f;
  f.decodeFile(lz.bits.bytes(), 1000);
  LzWriter fresh;
  fresh.flatTables();
  fresh.literals("x");
  fresh.symbol(258);  // no earlier match in this file: nothing
  fresh.literals("y");
  // The oldest recent distance, 3 bytes (repeat-length slot 1); written by hand, as the
  // writer's model of the output has nothing at distance 0.
  fresh.symbol(262);
  fresh.bits.put(1, lztest::REP_LEN_BITS);
  fresh.endOfFile();
  EXPECT_EQ(f.decodeFile(fresh.bits.bytes(), 5), (std::vector<uint8_t>{'x', 'y', 2, 3, 4}));
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
}

}  // namespace
