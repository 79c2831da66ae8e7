// Streams with filter records through the whole decoder: an interpreted program and
// built-in routines over decoded ranges, filters kept across a solid run and dropped by a
// non-solid file, and a range the file's data never completes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unpack/filter_test_support.h"
#include "tests/unpack/ppm_test_support.h"

namespace {

using filtertest::Assembler;
using filtertest::RecordBuilder;
using lztest::DecoderFixture;
using lztest::LzWriter;

// Symbol 257, then the flags byte: the record's header bits with its length - 1 in the low
// three bits, or 6 and an 8-bit length - 7, or 7 and a 16-bit length; then the bytes.
void putRecord(LzWriter* lz, const RecordBuilder& record) {
  const std::vector<uint8_t> bytes = record.bytes();
  const uint32_t n = uint32_t(bytes.size());
  lz->symbol(257);
  if (n <= 6) {
    lz->bits.put(record.flags | (n - 1), 8);
  } else if (n < 7 + 256) {
    lz->bits.put(record.flags | 6, 8);
    lz->bits.put(n - 7, 8);
  } else {
    lz->bits.put(record.flags | 7, 8);
    lz->bits.put(n, 16);
  }
  for (uint8_t b : bytes) lz->bits.put(b, 8);
}

// Capitals for the range's first four bytes.
std::vector<uint8_t> capitalsProgram() {
  Assembler a;
  a.op(VM_OR, filtertest::abs(0), filtertest::imm(0x20202020));
  a.op(VM_XOR, filtertest::abs(0), filtertest::imm(0x20202020));
  return a.code();
}

// Text, a record for a range of `length` bytes from here with the capitals program, text.
std::vector<uint8_t> capitalsStream(const std::string& before, uint32_t length, const std::string& after) {
  LzWriter lz;
  lz.flatTables();
  lz.literals(before);
  putRecord(&lz, RecordBuilder().number(1).start(0).length(length).code(capitalsProgram()));
  lz.literals(after);
  lz.endOfFile();
  return lz.bits.bytes();
}

// A range is filtered once decoded and written like any other output, clipped to the file's
// size. The flush stops at the start of a range that is still incomplete when the data
// ends: the bytes from there on are not written for this file.
TEST(LzFilterStream, InterpretedProgramRunsOverTheRangeAfterItsRecord) {
  struct Case {
    const char* what;
    const char* before;
    uint32_t length;
    const char* after;
    int64_t size;
    const char* want;
    int64_t written;
  };
  const Case cases[] = {
      {"range inside the file", "hello ", 5, "world!", 12, "hello WORLd!", 12},
      {"range clipped to the size", "ab", 4, "cdef", 4, "abCD", 6},
      {"range the data never completes", "ab", 10, "cd", 4, "ab", 2},
  };
  for (const Case& c : cases) {
    DecoderFixture f;
    EXPECT_EQ(lztest::text(f.decodeFile(capitalsStream(c.before, c.length, c.after), c.size)), c.want) << c.what;
    EXPECT_EQ(f.decoder.written(), c.written) << c.what;
    EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE) << c.what;
  }
}

// The built-in programs are recognised from code of their length and CRC; x86 targets are
// made relative to the range's position in the file (3 bytes come before it).
TEST(LzFilterStream, BuiltInRoutinesRunOverTheirRanges) {
  struct Case {
    const char* what;
    std::vector<uint8_t> code;
    std::vector<std::pair<uint32_t, uint32_t>> registers;
    std::vector<uint8_t> range;
    std::vector<uint8_t> want;
  };
  const Case cases[] = {
      {"x86 calls", filtertest::forgeCode(53, 0xAD576887), {},
       {0xE8, 0x00, 0x10, 0, 0, 0x90, 0x90, 0x90, 0x90, 0x90},
       {0xE8, 0xFC, 0x0F, 0, 0, 0x90, 0x90, 0x90, 0x90, 0x90}},
      {"delta of two channels", filtertest::forgeCode(29, 0x0E06077D), {{0, 2}}, {1, 1, 2, 2}, {0xFF, 0xFE, 0xFE, 0xFC}},
      {"text case", filtertest::forgeCode(40, 0x46B9C560), {}, {2, 'a', 'b', 2, 2}, {'A', 'b', 2}},
  };
  for (const Case& c : cases) {
    LzWriter lz;
    lz.flatTables();
    lz.literals("abc");
    RecordBuilder record = RecordBuilder().number(1).start(0).length(uint32_t(c.range.size()));
    if (!c.registers.empty()) record.registers(c.registers);
    putRecord(&lz, record.code(c.code));
    for (uint8_t b : c.range) lz.literal(b);
    lz.literals("z");
    lz.endOfFile();
    std::vector<uint8_t> want = {'a', 'b', 'c'};
    want.insert(want.end(), c.want.begin(), c.want.end());
    want.push_back('z');
    DecoderFixture f;
    EXPECT_EQ(f.decodeFile(lz.bits.bytes(), int64_t(want.size())), want) << c.what;
    EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE) << c.what;
  }
}

// Text, a record for the last filter by number without code or length, text. A solid file
// goes on with the tables in force; a non-solid one starts with a table set.
std::vector<uint8_t> reuseStream(bool solid) {
  LzWriter lz;
  if (solid) {
    lz.useTables(lztest::flatLengths());
  } else {
    lz.flatTables();
  }
  lz.literals("gh");
  putRecord(&lz, RecordBuilder().number(1).start(0));
  lz.literals("ijkl");
  lz.endOfFile();
  return lz.bits.bytes();
}

// A solid file uses the filter that an earlier file defined, with its last length; a
// non-solid file starts without filters, so the same record is refused there.
TEST(LzFilterStream, FiltersCarryOverASolidRunOnly) {
  DecoderFixture f;
  EXPECT_EQ(lztest::text(f.decodeFile(capitalsStream("ab", 4, "cdef"), 6)), "abCDEF");
  EXPECT_EQ(lztest::text(f.decodeFile(reuseStream(true), 6, true)), "ghIJKL");
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
  EXPECT_EQ(f.decoder.filters.filters.data[0].runCount, 1u);

  EXPECT_EQ(lztest::text(f.decodeFile(reuseStream(false), 6)), "gh");
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_FILTER_RECORD);
  EXPECT_EQ(f.decoder.filters.reject, FILTER_REJECT_CODE_SIZE);
}

// In a context-model block the record comes after the escape and code 3, its flags, length
// and bytes as model symbols (an escape value among them is a plain byte), and its range is
// filtered as after symbol 257.
TEST(LzFilterStream, RecordAfterTheModelsEscapeRunsItsFilter) {
  const uint8_t escape = 2, filterRecord = 3, endOfFile = 2;
  const RecordBuilder record = RecordBuilder().number(1).start(0).length(5).code(capitalsProgram());
  const std::vector<uint8_t> bytes = record.bytes();
  ASSERT_GT(bytes.size(), 6u);
  ASSERT_LT(bytes.size(), 7u + 256u);
  ppmtest::PpmBlockWriter w;
  w.header({0x80 | 0x20 | 0x05, 0x00}, 6);
  w.text("hello ");
  w.symbols({escape, filterRecord, uint8_t(record.flags | 6), uint8_t(bytes.size() - 7)});
  w.symbols(bytes);
  w.text("world!");
  w.symbols({escape, endOfFile});
  w.finish();
  DecoderFixture f;
  EXPECT_EQ(lztest::text(f.decodeFile(w.out, 12)), "hello WORLd!");
  EXPECT_EQ(f.decoder.reject, LZ_REJECT_NONE);
}

}  // namespace
