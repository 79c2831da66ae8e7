// The bytecode as the filter machine decodes it: opcodes 0-7 in 4 bits, 8-39 in 6 bits (the
// opcode + 24), a byte-mode bit after the opcodes that have one, then the operands by their
// leading bits: 1rrr register, 00 immediate (a number, or 8 bits in byte mode), 010rrr [r],
// 0110rrr [r + number], 0111 [number]. Jump targets are command indexes, coded relative to
// the jump when it is near.
#include "pack/filter_bytecode.h"

#include <algorithm>
#include <cassert>

#include "base/crc32.h"
#include "pack/lz_bit_writer.h"

namespace filterpack {

namespace {

// Opcodes with a byte-mode bit.
bool hasByteMode(Opcode opcode) {
  switch (opcode) {
    case OP_MOV: case OP_CMP: case OP_ADD: case OP_SUB: case OP_INC: case OP_DEC: case OP_XOR:
    case OP_AND: case OP_OR: case OP_TEST: case OP_NOT: case OP_SHL: case OP_SHR: case OP_SAR:
    case OP_NEG: case OP_XCHG: case OP_MUL: case OP_DIV: case OP_ADC: case OP_SBB:
      return true;
    default:
      return false;
  }
}

const uint32_t SHORT_OPCODES = 8;
// Padding bytes solved for at most: more unknowns than the 32 conditions make a solution
// likely where four alone meet a singular system (the check byte depends on them too).
const uint32_t MAX_FREE_BYTES = 8;
const uint32_t LONG_OPCODE_BIAS = 24;

// Relative jump codes: 0-7 forward as they are, 8-15 back 8..1, 16-135 forward 8..127,
// 136-255 back 128..9; 256 on is an absolute command index + 256.
const int32_t NEAR_HOP = 8;
const int32_t FAR_HOP = 128;
const uint32_t ABSOLUTE_TARGET_BASE = 256;

uint32_t jumpCode(uint32_t from, uint32_t to) {
  const int32_t hop = int32_t(to) - int32_t(from);
  if (hop >= 0 && hop < NEAR_HOP) return uint32_t(hop);
  if (hop < 0 && hop >= -NEAR_HOP) return uint32_t(hop + 16);
  if (hop >= NEAR_HOP && hop < FAR_HOP) return uint32_t(hop + 8);
  if (hop < -NEAR_HOP && hop >= -FAR_HOP) return uint32_t(hop + 264);
  return to + ABSOLUTE_TARGET_BASE;
}

void writeOperand(lzpack::BitWriter* bits, const Operand& o, bool byteMode) {
  switch (o.kind) {
    case Operand::NONE: return;
    case Operand::REG: bits->writeBits(8u | o.reg, 4); return;
    case Operand::IMM:
      bits->writeBits(0, 2);
      if (byteMode) {
        bits->writeBits(o.value & 0xFF, 8);
      } else {
        writeNumber(bits, o.value);
      }
      return;
    case Operand::MEM: bits->writeBits(0x10u | o.reg, 6); return;
    case Operand::MEM_DISP:
      bits->writeBits(0x30u | o.reg, 7);
      writeNumber(bits, o.value);
      return;
    case Operand::ABS:
      bits->writeBits(7, 4);
      writeNumber(bits, o.value);
      return;
  }
}

}  // namespace

void writeNumber(lzpack::BitWriter* bits, uint32_t value) {
  if (value < 16) {
    bits->writeBits(0, 2);
    bits->writeBits(value, 4);
  } else if (value < 256) {
    bits->writeBits(1, 2);
    bits->writeBits(value, 8);
  } else if (value >= 0xFFFFFF00) {
    bits->writeBits(1, 2);
    bits->writeBits(0, 4);
    bits->writeBits(value & 0xFF, 8);
  } else if (value < 0x10000) {
    bits->writeBits(2, 2);
    bits->writeBits(value, 16);
  } else {
    bits->writeBits(3, 2);
    bits->writeBits(value >> 16, 16);
    bits->writeBits(value & 0xFFFF, 16);
  }
}

uint32_t numberBits(uint32_t value) {
  lzpack::BitWriter bits;
  writeNumber(&bits, value);
  return uint32_t(bits.bitCount());
}

ProgramAssembler::Label ProgramAssembler::newLabel() {
  labels_.push_back(UINT32_MAX);
  return Label(labels_.size() - 1);
}

void ProgramAssembler::bind(Label label) { labels_[label] = uint32_t(commands_.size()); }

void ProgramAssembler::op(Opcode opcode, Operand a, Operand b) {
  commands_.push_back({opcode, false, a, b, false, 0});
}

void ProgramAssembler::opByte(Opcode opcode, Operand a, Operand b) {
  assert(hasByteMode(opcode));
  commands_.push_back({opcode, true, a, b, false, 0});
}

void ProgramAssembler::jump(Opcode opcode, Label target) {
  commands_.push_back({opcode, false, imm(0), none(), true, target});
}

void ProgramAssembler::encode(lzpack::BitWriter* bits) const {
  bits->writeBits(0, 1);  // no static data
  for (uint32_t i = 0; i < commands_.size(); ++i) {
    const Command& c = commands_[i];
    if (c.opcode < SHORT_OPCODES) {
      bits->writeBits(c.opcode, 4);
    } else {
      bits->writeBits(c.opcode + LONG_OPCODE_BIAS, 6);
    }
    if (hasByteMode(c.opcode)) bits->writeBits(c.byteMode ? 1 : 0, 1);
    Operand a = c.a;
    if (c.toLabel) {
      assert(labels_[c.label] != UINT32_MAX);
      a.value = jumpCode(i, labels_[c.label]);
    }
    writeOperand(bits, a, c.byteMode);
    writeOperand(bits, c.b, c.byteMode);
  }
}

uint32_t ProgramAssembler::bitCount() const {
  lzpack::BitWriter bits;
  encode(&bits);
  return uint32_t(bits.bitCount());
}

std::vector<uint8_t> ProgramAssembler::finish(uint32_t length, uint32_t crc) const {
  lzpack::BitWriter bits;
  encode(&bits);
  bits.alignToByte();
  std::vector<uint8_t> code(1, 0);
  code.insert(code.end(), bits.bytes().begin(), bits.bytes().end());
  const uint32_t used = uint32_t(code.size());
  if (used + CRC_BYTES > length) return {};
  code.resize(length, 0);
  if (!forceCodeCrc(&code, used, crc)) return {};
  return code;
}

namespace {

// The CRC-32 of the code with its check byte set. The check byte is a XOR of the other bytes
// and the CRC-32 is affine over the bits, so the whole is affine over the free bits and the
// effect of each can be found by flipping it alone.
uint32_t codeImage(const std::vector<uint8_t>& code) {
  uint8_t check = 0;
  for (size_t i = 1; i < code.size(); ++i) check ^= code[i];
  std::vector<uint8_t> full = code;
  full[0] = check;
  return ~crcUpdate(CRC32_START, full.data(), full.size());
}

}  // namespace

bool forceCodeCrc(std::vector<uint8_t>* code, uint32_t at, uint32_t crc) {
  const uint32_t freeBytes = std::min<uint32_t>(uint32_t(code->size()) - at, MAX_FREE_BYTES);
  const uint32_t freeBits = freeBytes * 8;
  if (freeBytes < CRC_BYTES) return false;
  const uint32_t first = uint32_t(code->size()) - freeBytes;
  for (uint32_t k = first; k < code->size(); ++k) (*code)[k] = 0;
  const uint32_t base = codeImage(*code);
  // Gaussian elimination over GF(2): basis[bit] is an image difference whose highest set
  // bit is `bit`, made of the free bits in combos[bit].
  uint32_t basis[32] = {};
  uint64_t combos[32] = {};
  for (uint32_t j = 0; j < freeBits; ++j) {
    std::vector<uint8_t> probe = *code;
    probe[first + j / 8] = uint8_t(1u << (j % 8));
    uint32_t v = codeImage(probe) ^ base;
    uint64_t combo = uint64_t(1) << j;
    for (int bit = 31; bit >= 0 && v != 0; --bit) {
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
  uint32_t want = base ^ crc;
  uint64_t solution = 0;
  for (int bit = 31; bit >= 0; --bit) {
    if (((want >> bit) & 1) == 0) continue;
    if (basis[bit] == 0) return false;
    want ^= basis[bit];
    solution ^= combos[bit];
  }
  for (uint32_t j = 0; j < freeBits; ++j) {
    if (((solution >> j) & 1) != 0) (*code)[first + j / 8] ^= uint8_t(1u << (j % 8));
  }
  uint8_t check = 0;
  for (size_t i = 1; i < code->size(); ++i) check ^= (*code)[i];
  (*code)[0] = check;
  return true;
}

}  // namespace filterpack
