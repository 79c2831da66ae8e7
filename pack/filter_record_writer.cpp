// Record layout: a flags byte whose top bits say which fields follow (0x80 the filter number
// + 1, 0x20 the length, 0x10 registers) and whose low three bits give the record's length
// - 1, with 6 and 7 announcing an 8-bit (+ 7) or 16-bit length; then the fields in the
// number code, the register mask in 7 bits, and a new filter's code as its size and bytes.
#include "pack/filter_record_writer.h"

#include <algorithm>
#include <cassert>

#include "pack/filter_bytecode.h"
#include "pack/lz_bit_writer.h"

namespace filterpack {

namespace {

const uint8_t RECORD_HAS_NUMBER = 0x80;
const uint8_t RECORD_HAS_LENGTH = 0x20;
const uint8_t RECORD_HAS_REGISTERS = 0x10;
const uint32_t SHORT_RECORD = 6;  // lengths up to this fit the flags byte
const uint32_t BYTE_RECORD_BASE = 7;
const uint32_t BYTE_RECORD_MAX = BYTE_RECORD_BASE + 255;
const uint8_t BYTE_LENGTH_FORM = 6;
const uint8_t WORD_LENGTH_FORM = 7;
// The image routine takes the row length plus one pixel.
const uint32_t RGB_WIDTH_BIAS = 3;

}  // namespace

FilterRange filterRange(FilterKind kind, uint64_t start, uint32_t length, uint32_t channels) {
  FilterRange r = {};
  r.start = start;
  r.length = length;
  r.kind = kind;
  if (kind == FILTER_AUDIO) {
    r.registerMask = 1u << 0;
    r.registers[0] = channels;
  } else if (kind == FILTER_RGB) {
    r.registerMask = 1u << 0;
    r.registers[0] = channels + RGB_WIDTH_BIAS;
  } else if (kind == FILTER_DELTA) {
    r.registerMask = 1u << 0 | 1u << 2 | 1u << 5;
    r.registers[0] = channels;
    r.registers[2] = length;
    r.registers[5] = 2 * length;
  } else if (kind == FILTER_TEXT_CASE) {
    r.registerMask = 1u << 1 | 1u << 2 | 1u << 3 | 1u << 5;
    r.registers[1] = TEXT_ESCAPE;
    // Kept from wrapping, so that a length too large for the output stays too large.
    r.registers[2] = uint32_t(std::min<uint64_t>(2 * uint64_t(length) + GLOBAL_OUTPUT_SIZE, UINT32_MAX));
    r.registers[3] = GLOBAL_AREA + GLOBAL_OUTPUT_SIZE;
    r.registers[5] = length;
  }
  return r;
}

void FilterNumbers::reset() {
  for (int32_t& n : numberOf_) n = -1;
  defined_ = 0;
}

std::vector<uint8_t> FilterNumbers::record(const FilterRange& range, uint32_t offset) {
  const bool isNew = numberOf_[range.kind] < 0;
  if (isNew) numberOf_[range.kind] = int32_t(defined_++);
  uint8_t flags = RECORD_HAS_NUMBER | RECORD_HAS_LENGTH;
  lzpack::BitWriter bits;
  writeNumber(&bits, uint32_t(numberOf_[range.kind]) + 1);
  writeNumber(&bits, offset);
  writeNumber(&bits, range.length);
  if (range.registerMask != 0) {
    flags |= RECORD_HAS_REGISTERS;
    bits.writeBits(range.registerMask, RECORD_REGISTERS);
    for (uint32_t k = 0; k < RECORD_REGISTERS; ++k) {
      if (((range.registerMask >> k) & 1) != 0) writeNumber(&bits, range.registers[k]);
    }
  }
  if (isNew) {
    const std::vector<uint8_t>& code = filterProgram(range.kind);
    writeNumber(&bits, uint32_t(code.size()));
    for (uint8_t b : code) bits.writeBits(b, 8);
  }
  bits.alignToByte();
  const std::vector<uint8_t>& body = bits.bytes();
  const uint32_t n = uint32_t(body.size());
  assert(n > 0 && n < 0x10000);
  std::vector<uint8_t> out;
  if (n <= SHORT_RECORD) {
    out.push_back(uint8_t(flags | (n - 1)));
  } else if (n <= BYTE_RECORD_MAX) {
    out.push_back(uint8_t(flags | BYTE_LENGTH_FORM));
    out.push_back(uint8_t(n - BYTE_RECORD_BASE));
  } else {
    out.push_back(uint8_t(flags | WORD_LENGTH_FORM));
    out.push_back(uint8_t(n >> 8));
    out.push_back(uint8_t(n));
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace filterpack
