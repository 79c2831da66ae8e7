// The built-in filter routines on hand-computed examples and at their edges: where each
// leaves its output, and the sizes it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "tests/unpack/filter_test_support.h"
#include "unpack/filter_builtins.h"

namespace {

const uint32_t OUT_OFFSET = VM_GLOBAL_ADDRESS + VM_GLOBAL_OUTPUT_OFFSET;
const uint32_t OUT_SIZE = VM_GLOBAL_ADDRESS + VM_GLOBAL_BLOCK_LENGTH;

// Memory as a run sets it up: the data at 0, its size in R4 and in the global area.
struct Machine {
  FilterVm vm;
  Machine(const std::vector<uint8_t>& data, uint32_t size, uint32_t r0 = 0, uint32_t r1 = 0, uint32_t r6 = 0) {
    vmInit(&vm);
    vmAllocate(&vm);
    for (size_t i = 0; i < data.size(); ++i) vm.memory[i] = data[i];
    vm.r[0] = r0;
    vm.r[1] = r1;
    vm.r[4] = size;
    vm.r[6] = r6;
    vmStore(&vm, OUT_SIZE, size);
  }
  ~Machine() { vmRelease(&vm); }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  std::vector<uint8_t> bytes(uint32_t from, uint32_t count) const {
    return std::vector<uint8_t>(vm.memory + from, vm.memory + from + count);
  }
  std::vector<uint8_t> output() const {
    return bytes(vmLoad(&vm, OUT_OFFSET), vmLoad(&vm, OUT_SIZE));
  }
};

struct X86Case {
  const char* what;
  FilterBuiltin routine;
  uint32_t r6;
  std::vector<uint8_t> in;
  std::vector<uint8_t> out;
};

// A target a after an opcode byte at i: 0 <= a < 16 MiB becomes a - (i + 1 + R6); a
// negative a with a + i + 1 + R6 >= 0 becomes a + 16 MiB; others stay.
TEST(FilterBuiltins, X86RoutinesMakeCallTargetsRelative) {
  const X86Case cases[] = {
      {"call at 0", BUILTIN_X86_CALL, 0, {0xE8, 0x00, 0x10, 0, 0, 0x90}, {0xE8, 0xFF, 0x0F, 0, 0, 0x90}},
      {"negative that reaches back into the file", BUILTIN_X86_CALL, 0,
       {0x90, 0x90, 0x90, 0xE8, 0xFE, 0xFF, 0xFF, 0xFF, 0x90}, {0x90, 0x90, 0x90, 0xE8, 0xFE, 0xFF, 0xFF, 0x00, 0x90}},
      {"negative before the file start stays", BUILTIN_X86_CALL, 0,
       {0xE8, 0xFB, 0xFF, 0xFF, 0xFF, 0x90}, {0xE8, 0xFB, 0xFF, 0xFF, 0xFF, 0x90}},
      {"16 MiB and more stays", BUILTIN_X86_CALL, 0, {0xE8, 0, 0, 0, 1, 0x90}, {0xE8, 0, 0, 0, 1, 0x90}},
      {"file position in R6", BUILTIN_X86_CALL, 0x100, {0xE8, 0x00, 0x05, 0, 0, 0x90}, {0xE8, 0xFF, 0x03, 0, 0, 0x90}},
      {"jumps untouched by the call routine", BUILTIN_X86_CALL, 0, {0xE9, 0x10, 0, 0, 0, 0x90}, {0xE9, 0x10, 0, 0, 0, 0x90}},
      {"jumps with the jump routine", BUILTIN_X86_CALL_JUMP, 0, {0xE9, 0x10, 0, 0, 0, 0x90}, {0xE9, 0x0F, 0, 0, 0, 0x90}},
      {"an address's bytes are not opcodes", BUILTIN_X86_CALL, 0,
       {0xE8, 0xE8, 0, 0, 0, 0x90, 0x90}, {0xE8, 0xE7, 0, 0, 0, 0x90, 0x90}},
      {"the last four bytes hold no opcode", BUILTIN_X86_CALL, 0,
       {0x90, 0x90, 0x90, 0xE8, 1, 0, 0}, {0x90, 0x90, 0x90, 0xE8, 1, 0, 0}},
      {"the last opcode with four bytes after it", BUILTIN_X86_CALL, 0,
       {0x90, 0x90, 0xE8, 1, 0, 0, 0}, {0x90, 0x90, 0xE8, 0xFE, 0xFF, 0xFF, 0xFF}},
  };
  for (const X86Case& c : cases) {
    Machine m(c.in, uint32_t(c.in.size()), 0, 0, c.r6);
    runBuiltin(&m.vm, c.routine);
    EXPECT_EQ(m.output(), c.out) << c.what;
  }
}

TEST(FilterBuiltins, InPlaceRoutinesRefuseSizesOutsideTheirLimits) {
  struct Case {
    FilterBuiltin routine;
    uint32_t size;
  };
  const Case cases[] = {
      {BUILTIN_X86_CALL, 0x3C000}, {BUILTIN_X86_CALL, 3}, {BUILTIN_X86_CALL_JUMP, 0x3C000},
      {BUILTIN_ITANIUM_BRANCH, 0x3C000}, {BUILTIN_ITANIUM_BRANCH, 21},
  };
  for (const Case& c : cases) {
    Machine m({0xE8, 0x00, 0x10, 0, 0, 0x10}, c.size);
    m.vm.memory[0] = c.routine == BUILTIN_ITANIUM_BRANCH ? 0x10 : 0xE8;
    const std::vector<uint8_t> before = m.bytes(0, 32);
    runBuiltin(&m.vm, c.routine);
    EXPECT_EQ(m.bytes(0, 32), before) << int(c.routine) << " " << c.size;
  }
}

// Bundle templates from 16 on name the slots that may hold a branch (slot s starts at bit
// 41 s + 5, its opcode at + 37, its target at + 13); targets of opcode 5 become relative to
// the bundle number R6 / 16 + bundle index.
TEST(FilterBuiltins, ItaniumRoutineRelativisesBranchSlotsOfBranchTemplates) {
  struct Case {
    const char* what;
    uint8_t templateByte;
    uint32_t slot;
    uint32_t opcode;
    uint32_t bundle;  // which of two bundles holds the branch
    uint32_t want;
  };
  const uint32_t target = 0x12345;
  const Case cases[] = {
      {"template 16 allows slot 2", 0x10, 2, 5, 0, target - 2},
      {"template 16 does not allow slot 0", 0x10, 0, 5, 0, target},
      {"template 22 allows slot 0", 0x16, 0, 5, 0, target - 2},
      {"template 22 allows slot 1", 0x16, 1, 5, 0, target - 2},
      {"only opcode 5 is a branch", 0x16, 1, 4, 0, target},
      {"templates below 16 have none", 0x0F, 2, 5, 0, target},
      {"template 20 has none", 0x14, 2, 5, 0, target},
      {"the second bundle counts one more", 0x10, 2, 5, 1, target - 3},
      {"templates read the low five bits", 0xF0, 2, 5, 0, target - 2},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data(48, 0);
    std::vector<uint8_t> bundle(16, 0);
    bundle[0] = c.templateByte;
    const uint32_t start = 41 * c.slot + 5;
    filtertest::setBits(&bundle, start + 37, 4, c.opcode);
    filtertest::setBits(&bundle, start + 13, 20, target);
    for (uint32_t i = 0; i < 16; ++i) data[16 * c.bundle + i] = bundle[i];
    Machine m(data, 48, 0, 0, 0x20);  // bundle counter starts at 2
    runBuiltin(&m.vm, BUILTIN_ITANIUM_BRANCH);
    std::vector<uint8_t> want = bundle;
    filtertest::setBits(&want, start + 13, 20, c.want & 0xFFFFF);
    EXPECT_EQ(m.bytes(16 * c.bundle, 16), want) << c.what;
  }
}

// Channels were stored one after the other as negated differences; the output interleaves
// them right after the input.
TEST(FilterBuiltins, DeltaInterleavesChannelsAfterTheInput) {
  Machine m({1, 2, 3, 10, 20, 30}, 6, 2);
  runBuiltin(&m.vm, BUILTIN_DELTA);
  EXPECT_EQ(vmLoad(&m.vm, OUT_OFFSET), 6u);
  EXPECT_EQ(m.output(), (std::vector<uint8_t>{0xFF, 0xF6, 0xFD, 0xE2, 0xFA, 0xC4}));

  Machine many({1, 2, 3}, 3, 0xFFFFFFFF);  // each channel holds one byte
  runBuiltin(&many.vm, BUILTIN_DELTA);
  EXPECT_EQ(many.output(), (std::vector<uint8_t>{0xFF, 0xFE, 0xFD}));
}

// Routines that write after their input refuse ranges of half the global area's address
// and more: the range is left as it is, output offset 0.
TEST(FilterBuiltins, RoutinesWithOutputAfterTheInputPassLargeRangesThrough) {
  const FilterBuiltin routines[] = {BUILTIN_DELTA, BUILTIN_RGB_IMAGE, BUILTIN_AUDIO, BUILTIN_TEXT_CASE};
  for (FilterBuiltin routine : routines) {
    Machine m({2, 0x61, 5}, 0x1E000, 1);
    const std::vector<uint8_t> before = m.bytes(0x1E000, 16);
    runBuiltin(&m.vm, routine);
    EXPECT_EQ(vmLoad(&m.vm, OUT_OFFSET), 0u) << int(routine);
    EXPECT_EQ(vmLoad(&m.vm, OUT_SIZE), 0x1E000u) << int(routine);
    EXPECT_EQ(m.bytes(0, 3), (std::vector<uint8_t>{2, 0x61, 5})) << int(routine);
    EXPECT_EQ(m.bytes(0x1E000, 16), before) << int(routine);
  }
}

struct RgbCase {
  const char* what;
  std::vector<uint8_t> in;
  uint32_t r0, r1;
  std::vector<uint8_t> out;
};

// Every channel starts from 0. A byte with a row above (i - (R0 - 3) >= 3) is predicted
// from its left neighbour, the byte above and the one above-left, whichever is nearest to
// left + above - above-left (ties: left, then above); red and blue of pixels from R1 on
// were stored less green.
TEST(FilterBuiltins, RgbImagePredictsFromLeftAndAbove) {
  const RgbCase cases[] = {
      {"one row: each channel a running difference", {1, 2, 3, 4, 5, 6}, 103, 100,
       {0xFF, 0xFD, 0xFB, 0xFD, 0xF9, 0xF5}},
      {"green added to red and blue", {1, 2, 3, 4, 5, 6}, 103, 0, {0xFC, 0xFD, 0xF8, 0xF6, 0xF9, 0xEE}},
      // channel 0 gives 10, 50, 20, then left 20, above 50, above-left 10: 60 is nearest 50
      {"above is nearest", {246, 216, 30, 5, 0, 0, 0, 0, 0, 0, 0, 0}, 9, 100, {10, 0, 0, 50, 0, 0, 20, 0, 0, 45, 0, 0}},
      // 100, 80, 110: left 110, above 80, above-left 100 predict 90, 10 from above and above-left
      {"tie of above and above-left", {156, 20, 226, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 9, 100,
       {100, 0, 0, 80, 0, 0, 110, 0, 0, 80, 0, 0}},
      {"a negative R1 does nothing", {1, 2, 3}, 103, 0x80000000, {1, 2, 3}},
  };
  for (const RgbCase& c : cases) {
    Machine m(c.in, uint32_t(c.in.size()), c.r0, c.r1);
    runBuiltin(&m.vm, BUILTIN_RGB_IMAGE);
    EXPECT_EQ(m.output(), c.out) << c.what;
  }
}

// With the weights still 0 the prediction is the channel's last byte, so the first 32
// bytes of a channel decode as running differences; channels interleave.
TEST(FilterBuiltins, AudioStartsAsARunningDifferencePerChannel) {
  Machine m({3, 2, 0xFE}, 3, 1);
  runBuiltin(&m.vm, BUILTIN_AUDIO);
  EXPECT_EQ(vmLoad(&m.vm, OUT_OFFSET), 3u);
  EXPECT_EQ(m.output(), (std::vector<uint8_t>{0xFD, 0xFB, 0xFD}));

  Machine two({3, 2, 1, 1}, 4, 2);
  runBuiltin(&two.vm, BUILTIN_AUDIO);
  EXPECT_EQ(two.output(), (std::vector<uint8_t>{0xFD, 0xFF, 0xFB, 0xFE}));
}

// Stored bytes all 1: the output falls by one per byte (255, 254, ...), so from the second
// byte on the last delta D1 is -1 and the scaled stored value d is 8, while D2 and D3 are
// 0 after their first steps. Over bytes 1-32 the sums are |d| 256, |d - D1| 288,
// |d + D1| 224, |d -+ D2| 257 and 255, |d -+ D3| 257 and 255: |d + D1| is smallest, so K1
// becomes 1 after byte 32. Byte 33 is then predicted as (8 * 223 - 1) >> 3 = 222, one
// below the last byte, and decodes as 221 instead of 222.
TEST(FilterBuiltins, AudioWeightsAdaptEveryThirtyTwoBytes) {
  Machine m(std::vector<uint8_t>(34, 1), 34, 1);
  runBuiltin(&m.vm, BUILTIN_AUDIO);
  std::vector<uint8_t> want;
  for (uint32_t n = 0; n <= 32; ++n) want.push_back(uint8_t(255 - n));
  want.push_back(221);
  EXPECT_EQ(m.output(), want);
}

// 2 followed by another byte gives that byte less 32, 2 2 gives one 2; a 2 at the very end
// has nothing to escape and is kept.
TEST(FilterBuiltins, TextCaseUnescapesCapitals) {
  Machine m({2, 0x61, 'x', 2, 2, 0x62, 2}, 7);
  runBuiltin(&m.vm, BUILTIN_TEXT_CASE);
  EXPECT_EQ(vmLoad(&m.vm, OUT_OFFSET), 7u);
  EXPECT_EQ(m.output(), (std::vector<uint8_t>{0x41, 'x', 2, 0x62, 2}));
}

}  // namespace
