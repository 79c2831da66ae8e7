// Filter records and the flush that runs them, on a window filled by hand: every field of
// the record header, every reason to refuse a record (which then changes nothing), ranges
// that wait, wrap or chain, the global area a run sees and leaves, and the failure path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unpack/filter_test_support.h"
#include "tests/unpack/guarded_memory.h"

namespace {

using filtertest::Assembler;
using filtertest::FilterFixture;
using filtertest::RecordBuilder;
using filtertest::abs;
using filtertest::imm;
using filtertest::mem;
using filtertest::reg;

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Sets bit 5 of the range's first four bytes: lower-case letters become capitals.
std::vector<uint8_t> capitalsProgram() {
  Assembler a;
  a.op(VM_OR, abs(0), imm(0x20202020));
  a.op(VM_XOR, abs(0), imm(0x20202020));
  return a.code();
}

// Leaves the output description in the global area as given.
std::vector<uint8_t> outputProgram(uint32_t offset, uint32_t size) {
  Assembler a;
  a.op(VM_MOV, abs(VM_GLOBAL_ADDRESS + VM_GLOBAL_OUTPUT_OFFSET), imm(offset));
  a.op(VM_MOV, abs(VM_GLOBAL_ADDRESS + VM_GLOBAL_BLOCK_LENGTH), imm(size));
  return a.code();
}

const FilterInstance& pendingAt(const FilterFixture& f, uint32_t i) { return f.filters.pending.data[i]; }

TEST(FilterRecords, EveryHeaderFieldReachesTheInstance) {
  FilterFixture f;
  f.put(bytesOf("0123456789"));
  ASSERT_TRUE(f.record(RecordBuilder().number(1).start(5).length(10).registers({{0, 7}, {6, 0x1234}})
                           .code(filtertest::emptyProgram()).global({0xAA, 0xBB})));
  ASSERT_EQ(f.filters.filters.size, 1u);
  ASSERT_EQ(f.filters.pending.size, 1u);
  const FilterInstance& first = pendingAt(f, 0);
  EXPECT_EQ(first.blockStart, 15u);
  EXPECT_EQ(first.blockLength, 10u);
  EXPECT_EQ(first.runCount, 0u);
  const uint32_t wantRegisters[7] = {7, 0, 0, VM_GLOBAL_ADDRESS, 10, 0, 0x1234};
  for (uint32_t k = 0; k < 7; ++k) EXPECT_EQ(first.startRegisters[k], wantRegisters[k]) << k;
  ASSERT_EQ(first.globalData.size, 66u);
  EXPECT_EQ(loadLe32(first.globalData.data), 7u);
  EXPECT_EQ(loadLe32(first.globalData.data + 0x18), 0x1234u);
  EXPECT_EQ(loadLe32(first.globalData.data + VM_GLOBAL_BLOCK_LENGTH), 10u);
  EXPECT_EQ(first.globalData.data[64], 0xAA);

  // No number: the last filter again; no length: its last length; the start biased by 258.
  ASSERT_TRUE(f.record(RecordBuilder().start(2, true)));
  const FilterInstance& second = pendingAt(f, 1);
  EXPECT_EQ(second.filterNumber, 0u);
  EXPECT_EQ(second.blockStart, 10u + 2 + 258);
  EXPECT_EQ(second.blockLength, 10u);
  EXPECT_EQ(second.runCount, 1u);
  EXPECT_EQ(second.startRegisters[5], 1u);
  EXPECT_EQ(loadLe32(second.globalData.data + VM_GLOBAL_RUN_COUNT), 1u);
  EXPECT_EQ(second.globalData.size, 64u);

  // A second filter, then number 0 drops both and everything pending.
  ASSERT_TRUE(f.record(RecordBuilder().number(2).start(0).length(3).code(filtertest::emptyProgram())));
  EXPECT_EQ(f.filters.filters.size, 2u);
  EXPECT_EQ(f.filters.lastFilterNumber, 1u);
  ASSERT_TRUE(f.record(RecordBuilder().number(0).start(0).length(4).code(capitalsProgram())));
  EXPECT_EQ(f.filters.filters.size, 1u);
  ASSERT_EQ(f.filters.pending.size, 1u);
  EXPECT_EQ(pendingAt(f, 0).blockLength, 4u);
  EXPECT_EQ(f.filters.lastFilterNumber, 0u);
}

struct RejectCase {
  const char* what;
  RecordBuilder record;
  FilterReject reason;
};

RecordBuilder withCode(uint32_t codedNumber, const std::vector<uint8_t>& code) {
  return RecordBuilder().number(codedNumber).start(0).length(4).code(code);
}

// A refused record leaves filters, pending ranges and the last number as they were, even
// when it fails at its last field after defining a new filter and its instance.
TEST(FilterRecords, RefusedRecordsChangeNothing) {
  RecordBuilder shortCode = RecordBuilder().number(2).start(0);
  filtertest::putNumber(&shortCode.bits, 10);  // ten code bytes, three there
  shortCode.bits.put(1, 8);
  shortCode.bits.put(2, 8);
  shortCode.bits.put(3, 8);
  RecordBuilder shortGlobal = withCode(2, filtertest::emptyProgram());
  shortGlobal.flags |= filtertest::RECORD_HAS_GLOBAL_DATA;
  filtertest::putNumber(&shortGlobal.bits, 5);
  shortGlobal.bits.put(1, 8);
  RecordBuilder hugeCode = RecordBuilder().number(2).start(0);
  filtertest::putNumber(&hugeCode.bits, 0xFFFF);
  for (int i = 0; i < 40000; ++i) hugeCode.bits.put(0x5A, 8);
  const RejectCase cases[] = {
      {"number beyond the next new one", withCode(3, filtertest::emptyProgram()), FILTER_REJECT_NUMBER},
      {"no code", withCode(2, {}), FILTER_REJECT_CODE_SIZE},
      {"64 KiB of code", withCode(2, std::vector<uint8_t>(0x10000, 0)), FILTER_REJECT_CODE_SIZE},
      {"code past the record", shortCode, FILTER_REJECT_RECORD_END},
      {"code past the record buffer", hugeCode, FILTER_REJECT_RECORD_LIMIT},
      {"global data past the record", shortGlobal, FILTER_REJECT_RECORD_END},
      {"too much global data", withCode(2, filtertest::emptyProgram()).global(std::vector<uint8_t>(8129, 1)),
       FILTER_REJECT_GLOBAL_SIZE},
      {"an existing filter, too much global data", RecordBuilder().number(1).start(0).global(std::vector<uint8_t>(8129, 1)),
       FILTER_REJECT_GLOBAL_SIZE},
  };
  for (const RejectCase& c : cases) {
    FilterFixture f;
    f.put(bytesOf("ab"));
    ASSERT_TRUE(f.record(withCode(1, capitalsProgram())));
    EXPECT_FALSE(f.record(c.record)) << c.what;
    EXPECT_EQ(f.filters.reject, c.reason) << c.what;
    EXPECT_EQ(f.filters.filters.size, 1u) << c.what;
    EXPECT_EQ(f.filters.filters.data[0].runCount, 0u) << c.what;
    EXPECT_EQ(f.filters.pending.size, 1u) << c.what;
    EXPECT_EQ(f.filters.lastFilterNumber, 0u) << c.what;
    f.put(bytesOf("cdefgh"));
    f.flush();
    EXPECT_EQ(lztest::text(f.stream.output), "abCDEFgh") << c.what;
  }
}

// Records and code whose last byte lies right before an inaccessible page: the fields that
// end there, and those that would run past, are read without touching the page.
TEST(FilterRecords, RecordsAreNeverReadPastTheirEnd) {
  Assembler a;
  a.op(VM_MOV, abs(0), imm(0x12345678));
  const std::vector<uint8_t> complete = RecordBuilder().number(1).start(0).length(4).code(a.code()).bytes();
  for (size_t cut = 0; cut <= complete.size(); ++cut) {
    GuardedMemory memory(complete.size() - cut);
    if (memory.size() > 0) memcpy(memory.data(), complete.data(), memory.size());
    FilterFixture f;
    EXPECT_EQ(f.filters.parseRecord(&f.window, 0xA0, memory.data(), uint32_t(memory.size())), cut == 0) << cut;
  }
  const std::vector<uint8_t> code = a.code();
  GuardedMemory memory(code.size());
  memcpy(memory.data(), code.data(), code.size());
  FilterProgram program;
  programInit(&program);
  prepareProgram(&program, memory.data(), uint32_t(memory.size()));
  EXPECT_EQ(program.commands.size, 2u);
  programRelease(&program);
}

TEST(FilterRecords, FilterNumbersAndPendingRangesAreBounded) {
  FilterFixture f;
  for (uint32_t n = 0; n <= 1024; ++n) ASSERT_TRUE(f.record(withCode(n + 1, filtertest::emptyProgram()))) << n;
  EXPECT_FALSE(f.record(withCode(1026, filtertest::emptyProgram())));
  EXPECT_EQ(f.filters.reject, FILTER_REJECT_TOO_MANY_FILTERS);
  while (f.filters.pending.size < 8192) ASSERT_TRUE(f.record(RecordBuilder().number(1).start(0)));
  EXPECT_FALSE(f.record(RecordBuilder().number(1).start(0)));
  EXPECT_EQ(f.filters.reject, FILTER_REJECT_TOO_MANY_PENDING);
  EXPECT_TRUE(f.record(RecordBuilder().number(0).start(0).length(1).code(filtertest::emptyProgram())));
  EXPECT_EQ(f.filters.pending.size, 1u);
}

// Programs are bounded together: once the filters' code reaches 1 MiB a new filter is
// refused; filter number 0, which drops them all, starts the count again.
TEST(FilterRecords, TheCodeOfAllFiltersIsBounded) {
  FilterFixture f;
  const std::vector<uint8_t> large(30000, 0);
  uint32_t n = 0;
  while (f.record(withCode(n + 1, large))) ++n;
  EXPECT_EQ(f.filters.reject, FILTER_REJECT_TOTAL_CODE);
  EXPECT_EQ(n, 0x100000u / 30000u);
  EXPECT_TRUE(f.record(withCode(n + 1, std::vector<uint8_t>(0x100000 - 30000 * n, 0))));
  EXPECT_FALSE(f.record(withCode(n + 2, filtertest::emptyProgram())));
  EXPECT_EQ(f.filters.reject, FILTER_REJECT_TOTAL_CODE);
  EXPECT_TRUE(f.record(RecordBuilder().number(0).start(0).length(1).code(large)));
  EXPECT_EQ(f.filters.filters.size, 1u);
}

TEST(FilterSchedule, RangeRunsOnceDecodedAndBytesAroundItArePlain) {
  FilterFixture f;
  f.put(bytesOf("ab"));
  ASSERT_TRUE(f.record(RecordBuilder().number(1).start(0).length(4).code(capitalsProgram())));
  f.put(bytesOf("cd"));
  f.flush();  // the range is incomplete: only what lies before it is written
  EXPECT_EQ(lztest::text(f.stream.output), "ab");
  EXPECT_EQ(f.window.flushedPos, 2u);
  EXPECT_TRUE(f.filters.hasPending());
  f.put(bytesOf("efgh"));
  f.flush();
  EXPECT_EQ(lztest::text(f.stream.output), "abCDEFgh");
  EXPECT_FALSE(f.filters.hasPending());
  EXPECT_EQ(f.window.flushedPos, 8u);
  EXPECT_EQ(f.window.written, 8);
}

TEST(FilterSchedule, RangeThatWrapsPastTheWindowsEndIsCopiedInOrder) {
  FilterFixture f;
  f.window.pos = f.window.flushedPos = LZ_WINDOW_SIZE - 3;
  f.put(bytesOf("ab"));
  ASSERT_TRUE(f.record(RecordBuilder().number(1).start(0).length(4).code(capitalsProgram())));
  f.put(bytesOf("cdefg"));
  EXPECT_EQ(f.window.pos, 4u);
  f.flush();
  EXPECT_EQ(lztest::text(f.stream.output), "abCDEFg");
}

// A second instance on the same range whose length is the first one's output size runs on
// that output; only the last output is written.
TEST(FilterSchedule, InstancesStackedOnOneRangeRunAsAChain) {
  const std::vector<uint8_t> shorten = outputProgram(1, 2);
  FilterFixture f;
  f.put(bytesOf("ab"));
  ASSERT_TRUE(f.record(RecordBuilder().number(1).start(0).length(4).code(shorten)));
  ASSERT_TRUE(f.record(RecordBuilder().number(2).start(0).length(2).code(capitalsProgram())));
  f.put(bytesOf("cdefgh"));
  f.flush();
  EXPECT_EQ(lztest::text(f.stream.output), "abDEgh");  // "de" from "cdef", then capitals
  EXPECT_FALSE(f.filters.hasPending());

  // A length other than the output size is not a link of the chain: that instance's range
  // lies behind the written part now, so it waits.
  FilterFixture g;
  g.put(bytesOf("ab"));
  ASSERT_TRUE(g.record(RecordBuilder().number(1).start(0).length(4).code(shorten)));
  ASSERT_TRUE(g.record(RecordBuilder().number(2).start(0).length(3).code(capitalsProgram())));
  g.put(bytesOf("cdefgh"));
  g.flush();
  EXPECT_EQ(lztest::text(g.stream.output), "abdegh");
  EXPECT_TRUE(g.filters.hasPending());
}

// A run sees R6 and the 64-bit file position of its output, the run count in R5, the
// static data right after the global data; what it asks to keep comes back next run.
TEST(FilterSchedule, RunsSeeTheirPositionCountStaticAndPersistentData) {
  Assembler a({0x5A});
  a.op(VM_MOV, abs(0), reg(6));
  a.op(VM_MOV, abs(4), abs(VM_GLOBAL_ADDRESS + VM_GLOBAL_FILE_POSITION));
  a.op(VM_MOV, abs(8), reg(5));
  a.opb(VM_INC, abs(VM_GLOBAL_ADDRESS + 0x40));
  a.opb(VM_MOV, abs(12), abs(VM_GLOBAL_ADDRESS + 0x40));
  a.opb(VM_MOV, abs(13), abs(VM_GLOBAL_ADDRESS + 0x41));  // the static byte follows
  a.op(VM_MOV, abs(VM_GLOBAL_ADDRESS + VM_GLOBAL_PERSISTENT_SIZE), imm(1));
  FilterFixture f;
  f.put(bytesOf("xyz"));
  ASSERT_TRUE(f.record(RecordBuilder().number(1).start(0).length(14).code(a.code()).global({5})));
  f.put(std::vector<uint8_t>(14, '.'));
  f.flush();
  ASSERT_TRUE(f.record(RecordBuilder().start(0)));
  f.put(std::vector<uint8_t>(14, '.'));
  f.flush();
  ASSERT_EQ(f.stream.output.size(), 3u + 14 + 14);
  const uint8_t* const first = f.stream.output.data() + 3;
  const uint8_t* const second = first + 14;
  EXPECT_EQ(loadLe32(first), 3u);
  EXPECT_EQ(loadLe32(first + 4), 3u);
  EXPECT_EQ(loadLe32(first + 8), 0u);
  EXPECT_EQ(first[12], 6);  // the record's global byte 5, counted up
  EXPECT_EQ(first[13], 0x5A);
  EXPECT_EQ(loadLe32(second), 17u);
  EXPECT_EQ(loadLe32(second + 8), 1u);
  EXPECT_EQ(second[12], 7);  // kept from the first run
}

// A write to an immediate changes the filter's program, which its runs share: the command
// reads the value it wrote when it runs again, later in the same run and in the next run.
// Here each lap swaps four bytes of the range with the immediate, which starts as "ABCD".
TEST(FilterSchedule, ImmediatesWrittenByARunStayForTheRestOfItAndTheNextRun) {
  Assembler a;
  a.op(VM_XCHG, mem(1), imm(0x44434241));
  a.op(VM_ADD, reg(1), imm(4));
  a.op(VM_CMP, reg(1), reg(4));  // R4: the range's length
  a.op(VM_JB, imm(256));  // to command 0
  FilterFixture f;
  ASSERT_TRUE(f.record(RecordBuilder().number(1).start(0).length(8).code(a.code())));
  f.put(bytesOf("abcdefgh"));
  f.flush();
  ASSERT_TRUE(f.record(RecordBuilder().start(0)));
  f.put(bytesOf("ijklmnop"));
  f.flush();
  EXPECT_EQ(lztest::text(f.stream.output), "ABCDabcdefghijkl");
}

// A program that runs out of steps yields what the global area names (here the range as
// it was) and is a lone ret from then on.
TEST(FilterSchedule, FailedRunDisablesTheFilter) {
  Assembler loop;
  loop.op(VM_OR, abs(0), imm(0x20202020));
  loop.op(VM_XOR, abs(0), imm(0x20202020));
  loop.op(VM_JMP, imm(256));
  FilterFixture f;
  f.filters.vm.stepBudget = 100;
  f.put(bytesOf("ab"));
  ASSERT_TRUE(f.record(RecordBuilder().number(1).start(0).length(4).code(loop.code())));
  f.put(bytesOf("cdef"));
  f.flush();
  EXPECT_EQ(lztest::text(f.stream.output), "abCDEF");
  EXPECT_EQ(f.filters.vm.stepsUsed, 102u);  // the first jump at or past the budget: 34 laps
  EXPECT_EQ(f.filters.filters.data[0].program.commands.data[0].opcode, VM_RET);
  ASSERT_TRUE(f.record(RecordBuilder().start(0)));
  f.put(bytesOf("ghij"));
  f.flush();
  EXPECT_EQ(lztest::text(f.stream.output), "abCDEFghij");
  EXPECT_EQ(f.filters.vm.stepsUsed, 1u);
}

TEST(FilterSchedule, OutputDescribedOutsideTheMemoryIsEmpty) {
  FilterFixture f;
  f.put(bytesOf("ab"));
  ASSERT_TRUE(f.record(RecordBuilder().number(1).start(0).length(4).code(outputProgram(0x3FFF0, 0x10))));
  f.put(bytesOf("cdefgh"));
  f.flush();
  EXPECT_EQ(lztest::text(f.stream.output), "abgh");
}

// A range that starts beyond the unwritten part of the window (it lies in the next lap)
// is left alone by the next flush, which only clears its mark.
TEST(FilterSchedule, RangeInTheNextLapWaitsOneFlush) {
  FilterFixture f;
  f.put(bytesOf("0123456789"));
  const uint32_t lapAhead = LZ_WINDOW_SIZE - 8;  // start 2 of the next lap
  ASSERT_TRUE(f.record(RecordBuilder().number(1).start(lapAhead).length(2).code(capitalsProgram())));
  EXPECT_TRUE(pendingAt(f, 0).nextWindow);
  ASSERT_TRUE(f.record(RecordBuilder().number(1).start(LZ_WINDOW_SIZE - 11)));  // before the flush point
  EXPECT_FALSE(pendingAt(f, 1).nextWindow);
  f.flush();
  EXPECT_EQ(lztest::text(f.stream.output), "0123456789");
  EXPECT_FALSE(pendingAt(f, 0).nextWindow);
}

}  // namespace
