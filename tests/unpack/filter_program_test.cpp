// The bytecode decoder: opcode and operand forms, jump targets, static data, the check
// byte, padding in the last byte, and the built-in programs recognised by length and CRC.
#include <gtest/gtest.h>

#include <vector>

#include "tests/unpack/filter_test_support.h"
#include "unpack/filter_builtins.h"
#include "unpack/filter_program.h"

namespace {

using filtertest::Assembler;
using filtertest::BitWriter;
using filtertest::abs;
using filtertest::imm;
using filtertest::mem;
using filtertest::reg;

struct Prepared {
  FilterProgram program;
  explicit Prepared(const std::vector<uint8_t>& code) {
    programInit(&program);
    prepareProgram(&program, code.data(), uint32_t(code.size()));
  }
  ~Prepared() { programRelease(&program); }
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  uint32_t count() const { return program.commands.size; }
  const VmCommand& at(uint32_t i) const { return program.commands.data[i]; }
};

void expectOperand(const VmOperand& op, VmOperandKind kind, uint32_t regNumber, uint32_t value, int line) {
  EXPECT_EQ(op.kind, kind) << "line " << line;
  EXPECT_EQ(op.reg, regNumber) << "line " << line;
  EXPECT_EQ(op.value, value) << "line " << line;
}

TEST(FilterProgram, DecodesEveryOperandFormAndBothOpcodeLengths) {
  Assembler a;
  a.op(VM_MOV, reg(1), imm(0x12345));  // 4-bit opcode, 32-bit number
  a.opb(VM_ADD, mem(2), imm(0x7F));  // byte mode: an 8-bit immediate
  a.op(VM_SUB, mem(3, 300), reg(4));
  a.op(VM_XOR, abs(0x3C000), imm(0xFFFFFFFB));  // 6-bit opcode, a negative number
  a.opb(VM_INC, reg(5));
  a.op(VM_NOP);
  a.op(VM_PUSH, mem(6));
  a.op(VM_MOVZX, reg(0), mem(7, 20));
  const Prepared p(a.code());
  ASSERT_EQ(p.count(), 9u);
  EXPECT_EQ(p.at(0).opcode, VM_MOV);
  expectOperand(p.at(0).a, VM_OPERAND_REGISTER, 1, 0, __LINE__);
  expectOperand(p.at(0).b, VM_OPERAND_IMMEDIATE, 0, 0x12345, __LINE__);
  EXPECT_TRUE(p.at(1).byteMode);
  expectOperand(p.at(1).a, VM_OPERAND_MEMORY, 2, 0, __LINE__);
  expectOperand(p.at(1).b, VM_OPERAND_IMMEDIATE, 0, 0x7F, __LINE__);
  EXPECT_FALSE(p.at(2).byteMode);
  expectOperand(p.at(2).a, VM_OPERAND_MEMORY, 3, 300, __LINE__);
  expectOperand(p.at(2).b, VM_OPERAND_REGISTER, 4, 0, __LINE__);
  EXPECT_EQ(p.at(3).opcode, VM_XOR);
  expectOperand(p.at(3).a, VM_OPERAND_ABSOLUTE, 0, 0x3C000, __LINE__);
  expectOperand(p.at(3).b, VM_OPERAND_IMMEDIATE, 0, 0xFFFFFFFB, __LINE__);
  EXPECT_EQ(p.at(4).opcode, VM_INC);
  EXPECT_TRUE(p.at(4).byteMode);
  expectOperand(p.at(4).b, VM_OPERAND_NONE, 0, 0, __LINE__);
  EXPECT_EQ(p.at(5).opcode, VM_NOP);
  expectOperand(p.at(6).a, VM_OPERAND_MEMORY, 6, 0, __LINE__);
  EXPECT_EQ(p.at(7).opcode, VM_MOVZX);
  expectOperand(p.at(7).b, VM_OPERAND_MEMORY, 7, 20, __LINE__);
  EXPECT_EQ(p.at(8).opcode, VM_RET);
}

struct TargetCase {
  uint32_t opcode;
  uint32_t index;  // of the jump
  uint32_t coded;
  uint32_t target;
};

// From 256 on a coded target is absolute; below it is a hop from the jump itself.
TEST(FilterProgram, JumpTargetsAreAbsoluteOrRelativeToTheJump) {
  const TargetCase cases[] = {
      {VM_JMP, 0, 300, 44}, {VM_JZ, 5, 20, 17}, {VM_JNZ, 200, 140, 76}, {VM_CALL, 20, 10, 14},
      {VM_JA, 1, 3, 4}, {VM_JMP, 0, 255, 0xFFFFFFF7}, {VM_JAE, 30, 135, 157}, {VM_JB, 9, 8, 1},
  };
  for (const TargetCase& c : cases) {
    Assembler a;
    for (uint32_t i = 0; i < c.index; ++i) a.op(VM_NOP);
    a.op(c.opcode, imm(c.coded));
    const Prepared p(a.code());
    ASSERT_EQ(p.count(), c.index + 2);
    EXPECT_EQ(p.at(c.index).a.value, c.target) << c.coded << " at " << c.index;
  }
  Assembler a;
  a.op(VM_JMP, reg(2));  // a register target is taken as it is at run time
  a.op(VM_MOV, reg(0), imm(300));  // not a jump: no conversion
  const Prepared p(a.code());
  expectOperand(p.at(0).a, VM_OPERAND_REGISTER, 2, 0, __LINE__);
  EXPECT_EQ(p.at(1).b.value, 300u);
}

TEST(FilterProgram, StaticDataComesBeforeTheCommandsAndStopsAtTheCodesEnd) {
  Assembler a({1, 2, 3});
  a.op(VM_NOP);
  const Prepared p(a.code());
  ASSERT_EQ(p.program.staticData.size, 3u);
  EXPECT_EQ(p.program.staticData.data[2], 3);
  ASSERT_EQ(p.count(), 2u);
  EXPECT_EQ(p.at(0).opcode, VM_NOP);

  BitWriter bits;
  bits.put(1, 1);
  filtertest::putNumber(&bits, 9);  // ten bytes announced, two there
  bits.put(0xAB, 8);
  bits.put(0xCD, 8);
  std::vector<uint8_t> code = bits.bytes();
  uint8_t check = 0;
  for (uint8_t b : code) check ^= b;
  code.insert(code.begin(), check);
  const Prepared cut(code);
  EXPECT_EQ(cut.program.staticData.size, 3u);  // the last one is the byte holding the padding
  EXPECT_EQ(cut.program.staticData.data[0], 0xAB);
}

// Zero bits that pad the last byte would decode as the start of a mov whose operands lie
// past the code: they are not a command. A whole command in the last bits is one.
TEST(FilterProgram, PaddingInTheLastByteIsNotACommand) {
  struct Case {
    std::vector<uint32_t> opcodes;
    uint32_t commands;  // with the final ret
  };
  const Case cases[] = {
      {{VM_NOP}, 2},  // 1 + 6 bits: one bit of padding
      {{VM_POPA, VM_NOP, VM_PUSHF}, 4},  // 1 + 18 bits: five bits of padding
      {{VM_RET, VM_RET, VM_RET, VM_RET, VM_RET}, 6},  // 1 + 30 bits: one bit of padding
  };
  for (const Case& c : cases) {
    Assembler a;
    for (uint32_t opcode : c.opcodes) a.op(opcode);
    const Prepared p(a.code());
    EXPECT_EQ(p.count(), c.commands) << c.opcodes.size();
  }
  Assembler a;
  a.op(VM_NOP);
  a.op(VM_JMP, reg(0));  // 1 + 6 + 10 bits
  a.bits.put(0x2E, 6);  // ret in the padding: 46 - 24 = opcode 22
  const Prepared p(a.code());
  ASSERT_EQ(p.count(), 4u);
  EXPECT_EQ(p.at(2).opcode, VM_RET);
}

TEST(FilterProgram, WrongCheckByteGivesAnEmptyProgram) {
  Assembler a;
  a.op(VM_MOV, reg(0), imm(1));
  std::vector<uint8_t> code = a.code();
  code[0] ^= 1;
  const Prepared p(code);
  ASSERT_EQ(p.count(), 1u);
  EXPECT_EQ(p.at(0).opcode, VM_RET);
}

TEST(FilterProgram, BuiltInProgramsAreRecognisedByLengthAndCrc) {
  struct Row {
    uint32_t length;
    uint32_t crc;
    FilterBuiltin routine;
  };
  const Row rows[] = {
      {53, 0xAD576887, BUILTIN_X86_CALL}, {57, 0x3CD7E57E, BUILTIN_X86_CALL_JUMP},
      {120, 0x3769893F, BUILTIN_ITANIUM_BRANCH}, {29, 0x0E06077D, BUILTIN_DELTA},
      {149, 0x1C2C5DC8, BUILTIN_RGB_IMAGE}, {216, 0xBC85E701, BUILTIN_AUDIO},
      {40, 0x46B9C560, BUILTIN_TEXT_CASE},
  };
  for (const Row& row : rows) {
    std::vector<uint8_t> code = filtertest::forgeCode(row.length, row.crc);
    ASSERT_EQ(~crcUpdate(CRC32_START, code.data(), code.size()), row.crc);
    EXPECT_EQ(findBuiltin(code.data(), row.length), row.routine);
    const Prepared p(code);
    ASSERT_EQ(p.count(), 2u) << row.length;
    EXPECT_EQ(p.at(0).opcode, VM_STANDARD);
    EXPECT_EQ(p.at(0).a.value, uint32_t(row.routine));

    // The same CRC at another length, or another CRC at this length, is ordinary code.
    EXPECT_EQ(findBuiltin(code.data(), row.length - 1), BUILTIN_NONE);
    code[5] ^= 0x10;
    code[0] ^= 0x10;
    EXPECT_EQ(findBuiltin(code.data(), row.length), BUILTIN_NONE);
    const Prepared other(code);
    EXPECT_NE(other.at(0).opcode, VM_STANDARD);
  }
}

}  // namespace
