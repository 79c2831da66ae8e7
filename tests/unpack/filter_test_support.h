// Test helpers for filters: the number code, a small assembler of filter bytecode, a
// builder of filter records field by field, code bytes forged to a given length and CRC-32
// (the way built-in programs are recognised), and a window with filters but no decoder.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "base/crc32.h"
#include "tests/unpack/lz_test_support.h"
#include "unpack/lz_filters.h"
#include "unpack/lz_window.h"

namespace filtertest {

using lztest::BitWriter;

// The shortest form of the number code: 2 selector bits, then 4 bits (0-15), 8 bits
// (16-255), 4 zero bits and 8 bits (0xFFFFFF00-0xFFFFFFFF), 16 bits or 32 bits.
inline void putNumber(BitWriter* bits, uint32_t value) {
  if (value < 16) {
    bits->put(0, 2);
    bits->put(value, 4);
  } else if (value < 256) {
    bits->put(1, 2);
    bits->put(value, 8);
  } else if (value >= 0xFFFFFF00) {
    bits->put(1, 2);
    bits->put(0, 4);
    bits->put(value & 0xFF, 8);
  } else if (value < 0x10000) {
    bits->put(2, 2);
    bits->put(value, 16);
  } else {
    bits->put(3, 2);
    bits->put(value >> 16, 16);
    bits->put(value & 0xFFFF, 16);
  }
}

// An operand as the assembler writes it.
struct Op {
  enum Kind { NONE, REG, IMM, MEM, MEM_DISP, ABS } kind;
  uint32_t reg;
  uint32_t value;
};
inline Op reg(uint32_t r) { return {Op::REG, r, 0}; }
inline Op imm(uint32_t v) { return {Op::IMM, 0, v}; }
inline Op mem(uint32_t r) { return {Op::MEM, r, 0}; }
inline Op mem(uint32_t r, uint32_t d) { return {Op::MEM_DISP, r, d}; }
inline Op abs(uint32_t d) { return {Op::ABS, 0, d}; }

inline bool hasByteMode(uint32_t opcode) {
  static const uint32_t withByteMode[] = {0, 1, 2, 3, 6, 7, 9, 10, 11, 12, 23, 24, 25, 26, 27, 34, 35, 36, 37, 38};
  for (uint32_t o : withByteMode) {
    if (o == opcode) return true;
  }
  return false;
}

// Writes filter bytecode: the static-data bit, then commands. code() prepends the check
// byte (the XOR of all the others).
class Assembler {
 public:
  BitWriter bits;
  explicit Assembler(const std::vector<uint8_t>& staticData = {}) {
    bits.put(staticData.empty() ? 0 : 1, 1);
    if (staticData.empty()) return;
    putNumber(&bits, uint32_t(staticData.size() - 1));
    for (uint8_t b : staticData) bits.put(b, 8);
  }
  void op(uint32_t opcode, Op a = {Op::NONE, 0, 0}, Op b = {Op::NONE, 0, 0}, bool byteMode = false) {
    if (opcode < 8) {
      bits.put(opcode, 4);
    } else {
      bits.put(opcode + 24, 6);
    }
    if (hasByteMode(opcode)) bits.put(byteMode ? 1 : 0, 1);
    operand(a, byteMode);
    operand(b, byteMode);
  }
  void opb(uint32_t opcode, Op a, Op b = {Op::NONE, 0, 0}) { op(opcode, a, b, true); }
  std::vector<uint8_t> code() const {
    std::vector<uint8_t> bytes = bits.bytes();
    uint8_t check = 0;
    for (uint8_t b : bytes) check ^= b;
    bytes.insert(bytes.begin(), check);
    return bytes;
  }

 private:
  void operand(const Op& o, bool byteMode) {
    switch (o.kind) {
      case Op::NONE: return;
      case Op::REG: bits.put(8 | o.reg, 4); return;
      case Op::IMM:
        bits.put(0, 2);
        if (byteMode) {
          bits.put(o.value, 8);
        } else {
          putNumber(&bits, o.value);
        }
        return;
      case Op::MEM: bits.put(0x10 | o.reg, 6); return;
      case Op::MEM_DISP: bits.put(0x30 | o.reg, 7); putNumber(&bits, o.value); return;
      case Op::ABS: bits.put(7, 4); putNumber(&bits, o.value); return;
    }
  }
};

// Code bytes of the given length whose check byte is right and whose CRC-32 is crc: the
// first two bytes and the last four are solved for (CRC-32 and XOR are linear over bits;
// six bytes give more unknowns than the 40 conditions, so the system always has a solution).
inline std::vector<uint8_t> forgeCode(uint32_t length, uint32_t crc) {
  std::vector<uint8_t> code(length);
  for (uint32_t i = 1; i < length; ++i) code[i] = uint8_t(i * 37 + 11);
  const uint32_t unknownBytes[6] = {0, 1, length - 4, length - 3, length - 2, length - 1};
  auto image = [&](const std::vector<uint8_t>& c) {
    uint8_t x = 0;
    for (uint8_t b : c) x ^= b;
    return uint64_t(~crcUpdate(CRC32_START, c.data(), c.size())) | uint64_t(x) << 32;
  };
  for (uint32_t b : unknownBytes) code[b] = 0;
  const uint64_t base = image(code);
  uint64_t basis[40] = {};
  uint64_t combos[40] = {};
  for (uint32_t j = 0; j < 48; ++j) {
    std::vector<uint8_t> probe = code;
    probe[unknownBytes[j / 8]] = uint8_t(1u << (j % 8));
    uint64_t v = image(probe) ^ base;
    uint64_t combo = uint64_t(1) << j;
    for (int bit = 39; bit >= 0 && v != 0; --bit) {
      if (((v >> bit) & 1) == 0) continue;
      if (basis[bit] == 0) {
        basis[bit] = v;
        combos[bit] = combo;
        break;
      }
      v ^= basis[bit];
      combo ^= combos[bit];
    }
  }
  uint64_t want = (uint64_t(crc) ^ base);  // the XOR half must become 0
  uint64_t solution = 0;
  for (int bit = 39; bit >= 0; --bit) {
    if (((want >> bit) & 1) == 0) continue;
    EXPECT_NE(basis[bit], 0u) << "cannot forge";
    want ^= basis[bit];
    solution ^= combos[bit];
  }
  for (uint32_t j = 0; j < 48; ++j) {
    if ((solution >> j) & 1) code[unknownBytes[j / 8]] ^= uint8_t(1u << (j % 8));
  }
  return code;
}

// Sets a field of a little-endian bit string (bit 0 is the low bit of the first byte), as
// Itanium bundles hold their fields; written independently of the routine.
inline void setBits(std::vector<uint8_t>* bytes, size_t position, uint32_t count, uint32_t value) {
  for (uint32_t k = 0; k < count; ++k) {
    const size_t bit = position + k;
    (*bytes)[bit / 8] = uint8_t(((*bytes)[bit / 8] & ~(1u << (bit % 8))) | (((value >> k) & 1) << (bit % 8)));
  }
}

// The header bits of a filter record: which fields follow.
const uint8_t RECORD_HAS_NUMBER = 0x80;
const uint8_t RECORD_START_BIASED = 0x40;  // the start offset is coded less 258
const uint8_t RECORD_HAS_LENGTH = 0x20;
const uint8_t RECORD_HAS_REGISTERS = 0x10;
const uint8_t RECORD_HAS_GLOBAL_DATA = 0x08;

// Builds a filter record field by field, in the order the parser reads them; flags collects
// the header bits of the fields given.
struct RecordBuilder {
  uint8_t flags = 0;
  BitWriter bits;
  RecordBuilder& number(uint32_t codedNumber) {  // filter number + 1, or 0 to drop all
    flags |= RECORD_HAS_NUMBER;
    putNumber(&bits, codedNumber);
    return *this;
  }
  RecordBuilder& start(uint32_t offset, bool biased = false) {
    if (biased) flags |= RECORD_START_BIASED;
    putNumber(&bits, offset);
    return *this;
  }
  RecordBuilder& length(uint32_t value) {
    flags |= RECORD_HAS_LENGTH;
    putNumber(&bits, value);
    return *this;
  }
  RecordBuilder& registers(const std::vector<std::pair<uint32_t, uint32_t>>& values) {
    flags |= RECORD_HAS_REGISTERS;
    uint32_t mask = 0;
    for (const auto& v : values) mask |= 1u << v.first;
    bits.put(mask, 7);
    for (uint32_t k = 0; k < 7; ++k) {
      for (const auto& v : values) {
        if (v.first == k) putNumber(&bits, v.second);
      }
    }
    return *this;
  }
  RecordBuilder& code(const std::vector<uint8_t>& bytes) {
    putNumber(&bits, uint32_t(bytes.size()));
    for (uint8_t b : bytes) bits.put(b, 8);
    return *this;
  }
  RecordBuilder& global(const std::vector<uint8_t>& bytes) {
    flags |= RECORD_HAS_GLOBAL_DATA;
    putNumber(&bits, uint32_t(bytes.size()));
    for (uint8_t b : bytes) bits.put(b, 8);
    return *this;
  }
  std::vector<uint8_t> bytes() const { return bits.bytes(); }
};

// A program that changes nothing: only its ret.
inline std::vector<uint8_t> emptyProgram() { return Assembler().code(); }

// A window with filters and no decoder: bytes are put in by hand, flushes go to a memory
// stream.
struct FilterFixture {
  lztest::MemoryStream stream;
  LzWindow window;
  LzFilters filters;
  FilterFixture() {
    windowCreate(&window, stream.io());
    window.destSize = int64_t(1) << 40;
    filters.init();
  }
  ~FilterFixture() {
    filters.release();
    windowDestroy(&window);
  }
  FilterFixture(const FilterFixture&) = delete;
  FilterFixture& operator=(const FilterFixture&) = delete;

  void put(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) {
      window.bytes[window.pos] = b;
      window.pos = (window.pos + 1) & LZ_WINDOW_MASK;
    }
  }
  bool record(const RecordBuilder& r) {
    const std::vector<uint8_t> bytes = r.bytes();
    return filters.parseRecord(&window, r.flags, bytes.data(), uint32_t(bytes.size()));
  }
  // The decoder's flush: through the filters while any are pending.
  void flush() {
    if (filters.hasPending()) {
      filters.flushWindow(&window);
      return;
    }
    windowWriteRange(&window, window.flushedPos, window.pos);
    window.flushedPos = window.pos;
  }
};

}  // namespace filtertest
