// Context-model blocks through the LZ decoder: hand-built block headers (flag byte, memory
// byte, escape byte) in front of bodies coded with a test model that evolves exactly like
// the decoder's, the escape codes, continuing a model across blocks and solid files, and
// what corrupt model data leaves behind.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ppm/ppm_tables.h"
#include "tests/stubs/failure_injection.h"
#include "tests/unpack/lz_test_support.h"
#include "tests/unpack/ppm_test_support.h"

namespace {

using lztest::DecoderFixture;
using lztest::LzWriter;
using ppmtest::PpmBlockWriter;

// Header flag bits: the PPM marker, a new model (memory byte follows), a new escape symbol.
const uint8_t PPM = 0x80;
const uint8_t NEW_MODEL = 0x20;
const uint8_t NEW_ESCAPE = 0x40;
const uint8_t ESCAPE = 2;  // the escape symbol until a header changes it
const uint8_t END_OF_FILE = 2;  // the code after the escape that ends the file's data
const uint8_t NEW_TABLES = 0;
const size_t MIB = size_t(1) << 20;

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The model's index rules at their edges: the escape estimate's row by unmasked symbols - 1
// (rows 0 to 2 alone, then row v for v - 2 counts), a binary context's column by its
// suffix's count - 1 (modulo 256), and the flag of symbols with a top bit set.
TEST(PpmBlock, IndexRulesGiveTheRowsAndColumnsOfTheModel) {
  uint8_t rows[256];
  ppmFillSeeRows(rows);
  const struct { uint32_t index, row; } rowCases[] = {
      {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {6, 5}, {8, 5}, {9, 6}, {12, 6}, {13, 7},
      {233, 23}, {234, 24}, {255, 24}};
  for (const auto& c : rowCases) EXPECT_EQ(rows[c.index], c.row) << "unmasked - 1 = " << c.index;
  const struct { uint32_t countLess1, column; } columnCases[] = {
      {0, 0}, {1, 2}, {2, 4}, {10, 4}, {11, 6}, {255, 6}, {256, 0}, {257, 2}};
  for (const auto& c : columnCases) EXPECT_EQ(ppmBinaryColumn(c.countLess1), c.column) << c.countLess1;
  const struct { uint32_t symbol, flag; } flagCases[] = {{0, 0}, {0x3F, 0}, {0x40, 8}, {0x80, 8}, {0xFF, 8}};
  for (const auto& c : flagCases) EXPECT_EQ(ppmHighBits(c.symbol), c.flag) << c.symbol;
}

struct HeaderCase {
  const char* name;
  std::vector<uint8_t> header;
  int32_t order;  // the order the header asks for
  size_t arenaBytes;
  uint8_t escape;  // the escape symbol in force for the body
};

// Every way a header may start a new model, each followed by a body that ends the file.
TEST(PpmBlock, HeadersStartModelsOfTheirOrderAndMemory) {
  const std::vector<HeaderCase> cases = {
      {"order 6, 1 MiB", {PPM | NEW_MODEL | 0x05, 0x00}, 6, MIB, ESCAPE},
      {"order 2, 4 MiB", {PPM | NEW_MODEL | 0x01, 0x03}, 2, 4 * MIB, ESCAPE},
      {"order 16, the last plain code", {PPM | NEW_MODEL | 0x0F, 0x00}, 16, MIB, ESCAPE},
      {"order 19, the first stepped code", {PPM | NEW_MODEL | 0x10, 0x00}, 19, MIB, ESCAPE},
      {"order 64, the top code", {PPM | NEW_MODEL | 0x1F, 0x01}, 64, 2 * MIB, ESCAPE},
      {"new escape 7", {PPM | NEW_MODEL | NEW_ESCAPE | 0x03, 0x00, 7}, 4, MIB, 7},
      {"new escape 0xFF", {PPM | NEW_MODEL | NEW_ESCAPE | 0x1F, 0x00, 0xFF}, 64, MIB, 0xFF},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    PpmBlockWriter w;
    w.header(c.header, c.order);
    // The old escape value 2 is a plain byte once the escape is another one.
    const std::string body = c.escape == ESCAPE ? "context model, context model" : "two \x02 bytes \x02";
    w.text(body);
    w.symbols({c.escape, END_OF_FILE});
    w.finish();
    DecoderFixture f;
    EXPECT_EQ(lztest::text(f.decodeFile(w.out, 1000)), body);
    EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
    EXPECT_EQ(f.decoder.ppm.maxOrder, c.order);
    EXPECT_EQ(f.decoder.ppm.arena.size, c.arenaBytes);
    EXPECT_EQ(f.decoder.ppmEscape, c.escape);
  }
}

struct RefusedCase {
  const char* name;
  bool modelBefore;  // an earlier file left a model
  std::vector<uint8_t> header;
  PpmReject reason;
  bool modelAfter;
};

TEST(PpmBlock, RefusedHeadersStopTheFile) {
  const std::vector<RefusedCase> cases = {
      {"continuation without a model", false, {PPM, 0, 0, 0, 0}, PPM_REJECT_NO_MODEL, false},
      {"continuation with a new escape, no model", false, {PPM | NEW_ESCAPE, 9, 0, 0, 0, 0}, PPM_REJECT_NO_MODEL,
       false},
      {"order 1", false, {PPM | NEW_MODEL, 0x00, 0, 0, 0, 0}, PPM_REJECT_ORDER_ONE, false},
      {"order 1 frees an existing model", true, {PPM | NEW_MODEL, 0x00, 0, 0, 0, 0}, PPM_REJECT_ORDER_ONE, false},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    DecoderFixture f;
    if (c.modelBefore) {
      PpmBlockWriter w;
      w.header({PPM | NEW_MODEL | 0x05, 0x00}, 6);
      w.symbols({'a', ESCAPE, END_OF_FILE});
      w.finish();
      ASSERT_EQ(lztest::text(f.decodeFile(w.out, 10)), "a");
    }
    EXPECT_TRUE(f.decodeFile(c.header, 10, c.modelBefore).empty());
    EXPECT_EQ(f.decoder.reject, LZ_REJECT_PPM_BLOCK);
    EXPECT_EQ(f.decoder.ppm.reject, c.reason);
    EXPECT_EQ(f.decoder.ppm.arena.memory != nullptr, c.modelAfter);
  }
}

// `size` bytes of a pattern repeated.
std::string repeated(const std::string& pattern, size_t size) {
  std::string out;
  while (out.size() < size) out += pattern;
  out.resize(size);
  return out;
}

struct EscapeCase {
  const char* name;
  std::vector<uint8_t> symbols;  // after "abcd", before the end of the file
  std::string expected;  // after "abcd"
};

// The codes after the escape symbol: the escape byte itself, matches and runs (distance in
// three symbols plus 2, length plus 32; a run repeats the last byte length + 4 times).
TEST(PpmBlock, EscapeCodesGiveBytesMatchesAndRuns) {
  const std::vector<EscapeCase> cases = {
      {"escape byte", {ESCAPE, 1}, "\x02"},
      {"other code gives the escape byte", {ESCAPE, 9}, "\x02"},
      {"match", {ESCAPE, 4, 0, 0, 2, 0}, "abcdabcdabcdabcdabcdabcdabcdabcd"},
      {"longest match, shortest distance", {ESCAPE, 4, 0, 0, 0, 255}, repeated("cd", 287)},
      {"run", {ESCAPE, 5, 3}, "ddddddd"},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    PpmBlockWriter w;
    w.header({PPM | NEW_MODEL | 0x03, 0x00}, 4);
    w.text("abcd");
    w.symbols(c.symbols);
    w.text("z");
    w.symbols({ESCAPE, END_OF_FILE});
    w.finish();
    DecoderFixture f;
    EXPECT_EQ(lztest::text(f.decodeFile(w.out, 10000)), "abcd" + c.expected + "z");
    EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
  }
}

// Escape code 0 reads a table set: here an LZ block, whose end-of-block symbol leads to a
// block that continues the model with a fresh range decoder.
TEST(PpmBlock, ModelContinuesAcrossBlocksOfOneFile) {
  PpmBlockWriter w;
  w.header({PPM | NEW_MODEL | 0x07, 0x00}, 8);
  w.text("statistics carry over; ");
  w.symbols({ESCAPE, NEW_TABLES});
  w.finish();
  LzWriter lz;
  lz.flatTables();
  lz.literals("lz part; ");
  lz.symbol(256);
  lz.bits.put(1, 1);  // a new table set follows in this file
  lz.bits.alignToByte();
  std::vector<uint8_t> data = w.out;
  data.insert(data.end(), lz.bits.bytes().begin(), lz.bits.bytes().end());
  w.out.clear();
  w.header({PPM});  // continue the model
  w.text("statistics carry over.");
  w.symbols({ESCAPE, NEW_TABLES});
  w.finish();
  w.header({PPM | NEW_ESCAPE, 0x7E});  // continue with a new escape symbol
  w.text("\x02 is plain now");
  w.symbols({0x7E, END_OF_FILE});
  w.finish();
  data.insert(data.end(), w.out.begin(), w.out.end());
  DecoderFixture f;
  EXPECT_EQ(lztest::text(f.decodeFile(data, 1000)),
            "statistics carry over; lz part; statistics carry over.\x02 is plain now");
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
}

// A solid file may start with a header that continues the model of the file before, and the
// escape symbol that file set stays in force.
TEST(PpmBlock, ModelAndEscapeContinueInTheNextSolidFile) {
  PpmBlockWriter w;
  w.header({PPM | NEW_MODEL | NEW_ESCAPE | 0x05, 0x00, 0x01}, 6);
  w.text("first file");
  w.symbols({0x01, END_OF_FILE});
  w.finish();
  const std::vector<uint8_t> first = w.out;
  w.out.clear();
  w.header({PPM});
  w.text("second \x02 file");
  w.symbols({0x01, END_OF_FILE});
  w.finish();
  DecoderFixture f;
  EXPECT_EQ(lztest::text(f.decodeFile(first, 100)), "first file");
  EXPECT_EQ(lztest::text(f.decodeFile(w.out, 100, true)), "second \x02 file");
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
  // A file that is not solid starts over: the escape is 2 again and the next block needs a
  // header; a continuation header still finds the model.
  w.out.clear();
  w.header({PPM});
  w.text("third");
  w.symbols({ESCAPE, END_OF_FILE});
  w.finish();
  EXPECT_EQ(lztest::text(f.decodeFile(w.out, 100)), "third");
}

// A file that ends inside a context-model block (escape code 2) never leaves a table set in
// force: entering a block drops it, whether from LZ (end-of-block with new tables) or at the
// start of a file. So the next solid file starts with a header again, here one that
// continues the model with a fresh range decoder.
TEST(PpmBlock, SolidFileAfterOneThatEndedInsideABlockStartsWithAHeader) {
  LzWriter lz;
  lz.flatTables();
  lz.literals("lz ");
  lz.symbol(256);
  lz.bits.put(1, 1);  // new tables: a context-model block
  lz.bits.alignToByte();
  PpmBlockWriter w;
  w.header({PPM | NEW_MODEL | 0x04, 0x00}, 5);
  w.text("then model");
  w.symbols({ESCAPE, END_OF_FILE});
  w.finish();
  std::vector<uint8_t> first = lz.bits.bytes();
  first.insert(first.end(), w.out.begin(), w.out.end());
  DecoderFixture f;
  EXPECT_EQ(lztest::text(f.decodeFile(first, 100)), "lz then model");
  EXPECT_EQ(f.decoder.blockType, LZ_BLOCK_PPM);
  EXPECT_FALSE(f.decoder.haveTables);

  w.out.clear();
  w.header({PPM});
  w.text(", same model");
  w.symbols({ESCAPE, END_OF_FILE});
  w.finish();
  EXPECT_EQ(lztest::text(f.decodeFile(w.out, 100, true)), ", same model");
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
}

struct ErrorCase {
  const char* name;
  std::vector<uint8_t> symbols;  // coded before the corrupt count
};

// Corrupt model data anywhere (a byte, the code after the escape, a match's distance or
// length, a filter record) stops the file and leaves the 1 MiB order-2 model, which a later
// block may continue; decoding is back in LZ mode.
TEST(PpmBlock, CorruptDataLeavesTheMinimalModel) {
  const std::vector<ErrorCase> cases = {
      {"byte", {'a', 'b'}},
      {"code after the escape", {'a', 'b', ESCAPE}},
      {"match distance", {'a', 'b', ESCAPE, 4}},
      {"match length", {'a', 'b', ESCAPE, 4, 7, 8, 9}},
      {"run length", {'a', 'b', ESCAPE, 5}},
      {"filter record", {'a', 'b', ESCAPE, 3}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    PpmBlockWriter w;
    w.header({PPM | NEW_MODEL | 0x1F, 0x02}, 64);
    w.symbols(c.symbols);
    w.corruptCount();
    DecoderFixture f;
    EXPECT_EQ(lztest::text(f.decodeFile(w.out, 100)), "ab");
    EXPECT_EQ(f.decoder.reject, LZ_REJECT_PPM_DATA);
    EXPECT_EQ(f.decoder.ppm.reject, PPM_REJECT_COUNT);
    EXPECT_EQ(f.decoder.blockType, LZ_BLOCK_LZ);
    EXPECT_EQ(f.decoder.ppm.maxOrder, 2);
    EXPECT_EQ(f.decoder.ppm.arena.size, MIB);

    w.out.clear();
    w.startRecoveryModel();
    w.header({PPM});
    w.text("recovered");
    w.symbols({ESCAPE, END_OF_FILE});
    w.finish();
    EXPECT_EQ(lztest::text(f.decodeFile(w.out, 100, true)), "recovered");
    EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
  }
}

// Counts at or beyond the total are refused before anything is decoded; the coder's first
// four bytes alone decide that here.
TEST(PpmBlock, CountBeyondTheTotalIsRefused) {
  DecoderFixture f;
  const std::vector<uint8_t> data = {PPM | NEW_MODEL | 0x05, 0x00,  // order 6, 1 MiB
                                     0xFF, 0xFF, 0xFF, 0xFF};  // code: past the order-0 total
  EXPECT_TRUE(f.decodeFile(data, 10).empty());
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_PPM_DATA);
  EXPECT_EQ(f.decoder.ppm.reject, PPM_REJECT_COUNT);
}

// A long block in the smallest arena the format allows restarts the model several times; the
// decoder restarts on the same symbols as the coding model, or the text would differ.
TEST(PpmBlock, LongBlockRestartsTheModelWhereTheCoderDid) {
  PpmBlockWriter w;
  w.header({PPM | NEW_MODEL | 0x1F, 0x00}, 64);
  std::string text;
  uint32_t seed = 7;
  while (text.size() < 1200000) {
    seed = seed * 1103515245u + 12345u;
    text += std::to_string(seed >> 8) + (seed % 5 == 0 ? "\n" : " ");
  }
  int restarts = 0;
  for (char c : text) {
    const uint32_t before = w.model().arena.text;
    w.symbol(uint8_t(c));
    if (w.model().arena.text < before) ++restarts;
  }
  w.symbols({ESCAPE, END_OF_FILE});
  w.finish();
  EXPECT_GE(restarts, 2);
  DecoderFixture f;
  EXPECT_TRUE(f.decodeFile(w.out, int64_t(text.size())) == bytesOf(text));
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
}

// The arena ends right before an inaccessible page: whatever symbols damaged data makes the
// model decode, no step reads or writes past the arena's allocation, and the file stays
// within its size.
TEST(PpmBlock, DamagedDataStaysInsideTheArena) {
  PpmBlockWriter w;
  w.header({PPM | NEW_MODEL | 0x1F, 0x00}, 64);
  std::string text;
  for (int i = 0; text.size() < 150000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of the text\n";
  w.text(text);
  w.symbols({ESCAPE, END_OF_FILE});
  w.finish();
  std::mt19937 random(77);
  // The allocation of a 1 MiB arena: 4 bytes of alignment, the arena, one spare unit.
  guardAllocationsOfSize(4 + MIB + PPM_UNIT_SIZE);
  for (int round = 0; round < 30; ++round) {
    std::vector<uint8_t> packed = w.out;
    if (round > 0) {
      for (int k = 0; k < 1 + round % 5; ++k) packed[2 + random() % (packed.size() - 2)] ^= uint8_t(1 + random() % 255);
    }
    DecoderFixture f;
    const std::vector<uint8_t> out = f.decodeFile(packed, int64_t(text.size()));
    if (round == 0) EXPECT_TRUE(out == bytesOf(text));
    ASSERT_LE(out.size(), text.size());
  }
  guardAllocationsOfSize(0);
}

}  // namespace
