// The compressor's filter programs: each has the code length and CRC-32 of its built-in row,
// and the decoder gives the same bytes whether it recognises the program and runs its
// native routine or interprets the code; the forward transforms are undone exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "pack/filter_programs.h"
#include "pack/filter_record_writer.h"
#include "pack/filter_transforms.h"
#include "tests/unpack/filter_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace filterpack;

const uint32_t IN_PLACE_LIMIT = 0x3C000;
const uint32_t OUTPUT_AFTER_INPUT_LIMIT = 0x1E000;
const uint32_t BUNDLE_BYTES = 16;
const uint32_t ITANIUM_MIN_SIZE = 22;  // the first bundle is read from this size on

struct RunResult {
  Bytes output;
  uint32_t steps;  // of the machine's last run (2 for a native routine: its command and a ret)
};

// One range through the filters of a window: the record the compressor writes for it
// (starting at the decode position), the stored bytes, a flush. filePosition is where the
// range's output starts in the file (R6).
RunResult runRange(const FilterRange& range, const Bytes& stored, bool recognize, int64_t filePosition = 0) {
  filtertest::FilterFixture f;
  f.filters.recognizeBuiltins = recognize;
  f.window.written = filePosition;
  FilterNumbers numbers;
  const Bytes record = numbers.record(range, 0);
  const uint32_t form = record[0] & 7;
  const size_t header = form == 6 ? 2 : form == 7 ? 3 : 1;
  EXPECT_TRUE(f.filters.parseRecord(&f.window, record[0], record.data() + header, uint32_t(record.size() - header)));
  f.put(stored);
  f.flush();
  return {f.stream.output, f.filters.vm.stepsUsed};
}

// Native and interpreted runs agree; returns their output.
Bytes decodeBothWays(const FilterRange& range, const Bytes& stored, int64_t filePosition, const char* what) {
  const RunResult native = runRange(range, stored, true, filePosition);
  const RunResult interpreted = runRange(range, stored, false, filePosition);
  EXPECT_EQ(native.output, interpreted.output) << what;
  if (!stored.empty()) {
    EXPECT_EQ(native.steps, 2u) << what << ": the program was recognised";
    EXPECT_GT(interpreted.steps, 2u) << what << ": the program was interpreted";
  }
  return native.output;
}

Bytes randomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (uint8_t& b : out) b = uint8_t(random());
  return out;
}

// A range's size and where its output starts in the file (R6).
struct SizeCase {
  const char* what;
  uint32_t size;
  int64_t filePosition;
};

void put32(Bytes* data, size_t at, uint32_t value) {
  for (int k = 0; k < 4; ++k) (*data)[at + k] = uint8_t(value >> (8 * k));
}

TEST(FilterPrograms, CarryTheSignatureOfTheirBuiltinRow) {
  for (int k = 0; k < FILTER_KIND_COUNT; ++k) {
    const FilterKind kind = FilterKind(k);
    const Bytes& code = filterProgram(kind);
    const BuiltinSignature sig = builtinSignature(kind);
    EXPECT_EQ(code.size(), sig.length) << k;
    if (code.size() != sig.length) continue;
    EXPECT_EQ(~crcUpdate(CRC32_START, code.data(), code.size()), sig.crc) << k;
    uint8_t check = 0;
    for (size_t i = 1; i < code.size(); ++i) check ^= code[i];
    EXPECT_EQ(code[0], check) << k << ": check byte";
  }
}

// Call and jump targets of every kind the routine tells apart: small positive (made
// relative), negative with a + o >= 0 (moved up by 2^24), negative beyond the position,
// 2^24 and above (kept), an opcode in the last four bytes (not followed), adjacent opcodes
// (the second is inside the first's target and is skipped).
Bytes x86Sample(size_t size, uint32_t seed) {
  Bytes data = randomBytes(size, seed);
  const uint32_t targets[] = {0x10, 0xFFFFFFF0, 0x80000000, 0x1000000, 0xFFFFFF, 0x7FFFFFFF, 0, 0xFF000001};
  for (size_t i = 0, t = 0; i + 10 < size; i += 13, ++t) {
    data[i] = (t & 1) != 0 ? 0xE9 : 0xE8;
    put32(&data, i + 1, targets[t % 8] + uint32_t(t % 3));
  }
  if (size >= 6) {
    data[size - 5] = 0xE8;
    data[size - 6] = 0xE8;
  }
  return data;
}

TEST(FilterPrograms, X86NativeAndInterpretedAgreeAndUndoTheTransform) {
  const SizeCase cases[] = {
      {"empty", 0, 0},
      {"below an address", 3, 0},
      {"exactly an address", 4, 0},
      {"one opcode", 5, 0},
      {"small", 200, 0},
      {"far into the file", 5000, 0x12345678},
      {"where o wraps past 2^31", 4000, 0x7FFFF000},
      {"largest range", IN_PLACE_LIMIT - 1, 100},
      {"too large: unchanged", IN_PLACE_LIMIT, 0},
  };
  for (const FilterKind kind : {FILTER_X86_CALL, FILTER_X86_CALL_JUMP}) {
    for (const SizeCase& c : cases) {
      const Bytes original = x86Sample(c.size, c.size);
      Bytes stored = original;
      const bool inRange = c.size < IN_PLACE_LIMIT && c.filePosition + c.size < (int64_t(1) << 31);
      if (inRange) x86Forward(stored.data(), c.size, uint32_t(c.filePosition), kind == FILTER_X86_CALL_JUMP);
      const Bytes out = decodeBothWays(filterRange(kind, 0, c.size), stored, c.filePosition, c.what);
      EXPECT_EQ(out, original) << c.what << " kind " << int(kind);
      if (c.size >= 200 && inRange) {
        EXPECT_NE(stored, original) << c.what;
      }
    }
  }
}

TEST(FilterPrograms, DeltaNativeAndInterpretedAgreeAndUndoTheTransform) {
  struct Case {
    const char* what;
    uint32_t size;
    uint32_t channels;
  };
  const Case cases[] = {
      {"one channel", 100, 1},        {"stereo words", 4000, 4},   {"three channels, odd size", 1001, 3},
      {"more channels than bytes", 5, 9}, {"one byte", 1, 1},     {"largest range", OUTPUT_AFTER_INPUT_LIMIT - 1, 6},
      {"wide records", 3000, 37},
  };
  for (const Case& c : cases) {
    const Bytes original = randomBytes(c.size, c.channels);
    Bytes stored(c.size);
    deltaForward(original.data(), stored.data(), c.size, c.channels);
    EXPECT_EQ(decodeBothWays(filterRange(FILTER_DELTA, 0, c.size, c.channels), stored, 0, c.what), original) << c.what;
  }
}

// Signals that drive the weights to both of their limits and keep them there (a slow wave
// raises K1 to 16, an alternating one lowers it to -17), noise, and channel counts from one
// to a whole stereo 16-bit frame and beyond the data.
Bytes audioSignal(const char* shape, uint32_t size) {
  std::mt19937 random(size);
  Bytes out(size);
  const std::string s = shape;
  for (uint32_t i = 0; i < size; ++i) {
    if (s == "wave") out[i] = uint8_t(128 + 120 * std::sin(i / 900.0));
    if (s == "alternating") out[i] = uint8_t((i & 1) != 0 ? 20 + i % 7 : 230 - i % 5);
    if (s == "noise") out[i] = uint8_t(random());
  }
  return out;
}

TEST(FilterPrograms, AudioNativeAndInterpretedAgreeAndUndoTheTransform) {
  struct Case {
    const char* shape;
    uint32_t size;
    uint32_t channels;
  };
  const Case cases[] = {
      {"wave", OUTPUT_AFTER_INPUT_LIMIT - 1, 1}, {"alternating", 60000, 1}, {"noise", 5000, 4},
      {"wave", 40001, 2},  {"noise", 3, 7}, {"alternating", 33, 1}, {"noise", 1, 1},
  };
  for (const Case& c : cases) {
    const Bytes original = audioSignal(c.shape, c.size);
    Bytes stored(c.size);
    audioForward(original.data(), stored.data(), c.size, c.channels);
    EXPECT_EQ(decodeBothWays(filterRange(FILTER_AUDIO, 0, c.size, c.channels), stored, 0, c.shape), original)
        << c.shape << " " << c.size << " bytes, " << c.channels << " channels";
  }
}

// Pictures where the prediction's ties decide (flat areas, where every distance is equal;
// steps, where two are), smooth gradients and noise, in rows of whole pixels (the routine
// decodes channel by channel, so only then is the byte above already decoded).
Bytes picture(const char* kind, uint32_t size, uint32_t rowBytes) {
  std::mt19937 random(size + rowBytes);
  Bytes out(size);
  const std::string k = kind;
  for (uint32_t i = 0; i < size; ++i) {
    const uint32_t x = i % rowBytes, y = i / rowBytes;
    if (k == "flat") out[i] = 77;
    if (k == "steps") out[i] = uint8_t(((x / 12 + y / 5) % 2) * 90 + i % 3);
    if (k == "gradient") out[i] = uint8_t(x / 3 + 2 * y + (i % 3) * 40);
    if (k == "noise") out[i] = uint8_t(random());
  }
  return out;
}

TEST(FilterPrograms, RgbNativeAndInterpretedAgreeAndUndoTheTransform) {
  struct Case {
    const char* kind;
    uint32_t size;
    uint32_t rowBytes;
  };
  const Case cases[] = {
      {"flat", 3000, 30},      {"steps", 30000, 300}, {"gradient", 30001, 303}, {"noise", 6000, 60},
      {"gradient", OUTPUT_AFTER_INPUT_LIMIT - 1, 1200}, {"steps", 3, 3}, {"noise", 2, 6},
  };
  for (const Case& c : cases) {
    const Bytes original = picture(c.kind, c.size, c.rowBytes);
    Bytes stored(c.size);
    rgbForward(original.data(), stored.data(), c.size, c.rowBytes);
    EXPECT_EQ(decodeBothWays(filterRange(FILTER_RGB, 0, c.size, c.rowBytes), stored, 0, c.kind), original)
        << c.kind << " " << c.size << " bytes, rows of " << c.rowBytes;
  }
}

// Ranges of 0x1E000 bytes and more are left as they are, both ways. (The delta program has
// no room for this check; the compressor never gives it such ranges.)
TEST(FilterPrograms, PredictorsLeaveRangesTooLargeForTheirOutputAsTheyAre) {
  const Bytes data = picture("noise", OUTPUT_AFTER_INPUT_LIMIT, 300);
  EXPECT_EQ(decodeBothWays(filterRange(FILTER_RGB, 0, OUTPUT_AFTER_INPUT_LIMIT, 300), data, 0, "image"), data);
  EXPECT_EQ(decodeBothWays(filterRange(FILTER_AUDIO, 0, OUTPUT_AFTER_INPUT_LIMIT, 4), data, 0, "audio"), data);
}

// Where red and blue start (R1) moves the pixel grid of the green step; a negative R1 leaves
// the range as it is.
TEST(FilterPrograms, RgbGreenStartAgreesBothWays) {
  for (const uint32_t greenStart : {1u, 2u, 5u, 0x80000000u, 0xFFFFFFFFu}) {
    FilterRange range = filterRange(FILTER_RGB, 0, 9000, 90);
    range.registerMask |= 1u << 1;
    range.registers[1] = greenStart;
    const Bytes stored = picture("gradient", 9000, 90);
    const Bytes out = decodeBothWays(range, stored, 0, "green start");
    if (int32_t(greenStart) < 0) {
      EXPECT_EQ(out, stored) << greenStart;
    }
  }
}

// Random bundles whose templates (the low five bits of the first byte) run through 16-31,
// then 0-15, bundle after bundle, while the opcode fields of the three slots (4 bits at
// 41 s + 42) go through every choice of 5 (a branch) and another value, all three 5 first:
// 256 bundles hold every pair of template and branch slots.
Bytes itaniumSample(size_t size, uint32_t seed) {
  Bytes data = randomBytes(size, seed);
  std::mt19937 random(seed);
  for (size_t b = 0; b + BUNDLE_BYTES <= size; b += BUNDLE_BYTES) {
    const uint32_t n = uint32_t(b / BUNDLE_BYTES);
    data[b] = uint8_t((data[b] & 0xE0) | ((n + 16) % 32));
    for (uint32_t slot = 0; slot < 3; ++slot) {
      const uint32_t other = random() % 15;
      const bool branch = (((7 - n / 32) >> slot) & 1) != 0;
      filtertest::setBits(&data, 8 * b + 41 * slot + 42, 4, branch ? 5 : other + (other >= 5 ? 1 : 0));
    }
  }
  return data;
}

// Sizes around both limits (bundles are read while they start below the size - 21) and file
// positions that set the bundle counter: not multiples of 16, past 2^31 and past 2^32 (whose
// low 32 bits count). The counter is never 0, so every branch changes.
TEST(FilterPrograms, ItaniumNativeAndInterpretedAgree) {
  const SizeCase cases[] = {
      {"empty", 0, 0x50},
      {"20 bytes", ITANIUM_MIN_SIZE - 2, 0x50},
      {"no room for a bundle", ITANIUM_MIN_SIZE - 1, 0x50},
      {"one bundle", ITANIUM_MIN_SIZE, 0x50},
      {"one bundle and 15 bytes", ITANIUM_MIN_SIZE + BUNDLE_BYTES - 1, 0x50},
      {"two bundles", ITANIUM_MIN_SIZE + BUNDLE_BYTES, 0x50},
      {"every template and slot choice", 256 * BUNDLE_BYTES + 5, 0x10},
      {"position not a multiple of 16", 9000, 0x12345677},
      {"position past 2^31", 9000, 0x87654321},
      {"position past 2^32", 9000, 0x3FFFFFFF8},
      {"largest range", IN_PLACE_LIMIT - 1, 100},
      {"too large: unchanged", IN_PLACE_LIMIT, 0x50},
  };
  for (const SizeCase& c : cases) {
    const Bytes stored = itaniumSample(c.size, c.size);
    const Bytes out = decodeBothWays(filterRange(FILTER_ITANIUM, 0, c.size), stored, c.filePosition, c.what);
    const bool transforms = c.size >= ITANIUM_MIN_SIZE && c.size < IN_PLACE_LIMIT;
    EXPECT_EQ(out != stored, transforms) << c.what;
  }
}

// Runs of 2s of either parity in the middle and at the end, a 2 as the last byte (kept as it
// is), 2 before bytes below 32 (which wrap), and text where escapes are frequent, at sizes up
// to the limit.
Bytes escapedText(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  const uint8_t alphabet[] = {2, 2, 2, 'a', 'z', ' ', 0, 1, 31, 32, 0xFF};
  Bytes out(size);
  for (uint8_t& b : out) b = alphabet[random() % sizeof(alphabet)];
  return out;
}

TEST(FilterPrograms, TextCaseNativeAndInterpretedAgree) {
  struct Case {
    const char* what;
    Bytes stored;
    Bytes want;  // empty: the native routine's output alone is compared
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"a 2 alone", {2}, {2}},
      {"capitals", {2, 'a', 'b', 2, 'z'}, {'A', 'b', 'Z'}},
      {"runs of 2s", {2, 2, 'x', 2, 2, 2, 'x', 2, 2, 2, 2}, {2, 'x', 2, 'X', 2, 2}},
      {"an odd run at the end", {'x', 2, 2, 2}, {'x', 2, 2}},
      {"bytes below 32", {2, 0, 2, 1, 2, 31, 2, 32}, {0xE0, 0xE1, 0xFF, 0}},
      {"frequent escapes", escapedText(5000, 1), {}},
      {"largest range", escapedText(OUTPUT_AFTER_INPUT_LIMIT - 1, 2), {}},
  };
  for (const Case& c : cases) {
    const uint32_t size = uint32_t(c.stored.size());
    const Bytes out = decodeBothWays(filterRange(FILTER_TEXT_CASE, 0, size), c.stored, 0, c.what);
    if (!c.want.empty() || c.stored.empty()) {
      EXPECT_EQ(out, c.want) << c.what;
    }
  }
  const Bytes tooLarge = escapedText(OUTPUT_AFTER_INPUT_LIMIT, 3);
  EXPECT_EQ(decodeBothWays(filterRange(FILTER_TEXT_CASE, 0, OUTPUT_AFTER_INPUT_LIMIT), tooLarge, 0, "too large"),
            tooLarge);
}

}  // namespace
