// Writing filter programs: an assembler for the filter machine's bytecode (opcodes, operand
// forms, the number code, jumps to labels), and the padding that gives finished code a
// chosen length and CRC-32. The compressor's programs are real bytecode for the routine they
// stand for, padded to the length and CRC-32 by which decoders recognise that routine, so a
// decoder that runs its native routine and one that interprets the code agree.
#pragma once

#include <cstdint>
#include <vector>

namespace lzpack {
class BitWriter;
}

namespace filterpack {

// Bytes the padding solves for to reach a CRC-32.
const uint32_t CRC_BYTES = 4;

// The number code of records and code: 2 selector bits, then 4 bits (0-15), 8 bits
// (16-255), 4 zero bits and 8 bits (0xFFFFFF00 on), 16 bits or 32 bits; the shortest form.
void writeNumber(lzpack::BitWriter* bits, uint32_t value);

// The machine's opcodes, in their code order.
enum Opcode : uint8_t {
  OP_MOV, OP_CMP, OP_ADD, OP_SUB, OP_JZ, OP_JNZ, OP_INC, OP_DEC, OP_JMP, OP_XOR,
  OP_AND, OP_OR, OP_TEST, OP_JS, OP_JNS, OP_JB, OP_JBE, OP_JA, OP_JAE, OP_PUSH,
  OP_POP, OP_CALL, OP_RET, OP_NOT, OP_SHL, OP_SHR, OP_SAR, OP_NEG, OP_PUSHA, OP_POPA,
  OP_PUSHF, OP_POPF, OP_MOVZX, OP_MOVSX, OP_XCHG, OP_MUL, OP_DIV, OP_ADC, OP_SBB, OP_NOP,
};

struct Operand {
  enum Kind : uint8_t { NONE, REG, IMM, MEM, MEM_DISP, ABS } kind;
  uint8_t reg;
  uint32_t value;  // immediate or displacement
};

inline Operand none() { return {Operand::NONE, 0, 0}; }
inline Operand reg(uint8_t r) { return {Operand::REG, r, 0}; }
inline Operand imm(uint32_t v) { return {Operand::IMM, 0, v}; }
// [r], or [r + d] (d = 0 takes the shorter form).
inline Operand mem(uint8_t r, uint32_t d = 0) { return {d == 0 ? Operand::MEM : Operand::MEM_DISP, r, d}; }
inline Operand absolute(uint32_t address) { return {Operand::ABS, 0, address}; }

// Bits of the filter number code for a value (2 selector bits included).
uint32_t numberBits(uint32_t value);

// Collects commands; jumps name labels, resolved when the code is finished. Commands are
// counted by index, which is what the machine's jump targets are.
class ProgramAssembler {
 public:
  using Label = uint32_t;

  Label newLabel();
  // The next command is the label's target.
  void bind(Label label);
  void op(Opcode opcode, Operand a = none(), Operand b = none());
  // Byte mode: the operands are single bytes (low byte of a register).
  void opByte(Opcode opcode, Operand a, Operand b = none());
  // A jump or call to a label.
  void jump(Opcode opcode, Label target);

  // The code: check byte, the static-data bit (no static data), the commands, then padding
  // that is never executed (the program must end in a ret or a jump), `length` bytes in all
  // with the CRC-32 `crc`. Empty when the commands do not fit with room for the padding.
  std::vector<uint8_t> finish(uint32_t length, uint32_t crc) const;
  // Bits the commands take, with the static-data bit.
  uint32_t bitCount() const;

 private:
  void encode(lzpack::BitWriter* bits) const;

  struct Command {
    Opcode opcode;
    bool byteMode;
    Operand a, b;
    bool toLabel;
    Label label;
  };
  std::vector<Command> commands_;
  std::vector<uint32_t> labels_;  // command index per label
};

// Sets the bytes of code from `at` to its end (at least four; the last eight at most) and
// the check byte (byte 0, the XOR of all others) so that the CRC-32 of the whole code is
// crc. False when these bytes cannot reach it.
bool forceCodeCrc(std::vector<uint8_t>* code, uint32_t at, uint32_t crc);

}  // namespace filterpack
