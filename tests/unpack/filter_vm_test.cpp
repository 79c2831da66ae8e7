// The filter machine's interpreter on prepared commands: each instruction group with its
// results and flags, memory and stack addressing that wraps inside the machine, control
// transfers, and the step budget that bounds every run.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "unpack/filter_vm.h"

namespace {

VmOperand none() { return {VM_OPERAND_NONE, 0, 0}; }
VmOperand R(uint32_t r) { return {VM_OPERAND_REGISTER, uint8_t(r), 0}; }
VmOperand I(uint32_t v) { return {VM_OPERAND_IMMEDIATE, 0, v}; }
VmOperand M(uint32_t r, uint32_t d = 0) { return {VM_OPERAND_MEMORY, uint8_t(r), d}; }
VmOperand A(uint32_t d) { return {VM_OPERAND_ABSOLUTE, 0, d}; }
VmCommand C(VmOpcode op, VmOperand a = none(), VmOperand b = none()) { return {op, false, a, b}; }
VmCommand B(VmOpcode op, VmOperand a, VmOperand b = none()) { return {op, true, a, b}; }

const uint32_t CF = VM_FLAG_CARRY;
const uint32_t ZF = VM_FLAG_ZERO;
const uint32_t SF = VM_FLAG_SIGN;

struct Machine {
  FilterVm vm;
  Machine() {
    vmInit(&vm);
    vmAllocate(&vm);
    vm.r[VM_SP] = VM_STACK_TOP;
  }
  ~Machine() { vmRelease(&vm); }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  bool run(std::vector<VmCommand> commands) {
    commands.push_back(C(VM_RET));
    return vmExecute(&vm, commands.data(), uint32_t(commands.size()));
  }
};

struct RegisterCase {
  const char* what;
  VmCommand command;
  uint32_t r0, r1, flagsBefore;
  uint32_t wantR0, wantR1, wantFlags;
};

// Byte-mode results other than add take no sign from bit 7: the flag is bit 31 of the
// zero-extended value. Byte-mode writes to a register keep its upper 24 bits.
TEST(FilterVm, RegisterInstructionsGiveTheirResultsAndFlags) {
  const RegisterCase cases[] = {
      {"mov", C(VM_MOV, R(0), I(0x12345678)), 0, 0, 0, 0x12345678, 0, 0},
      {"add", C(VM_ADD, R(0), R(1)), 5, 7, 0, 12, 7, 0},
      {"add wraps to zero: carry and zero", C(VM_ADD, R(0), I(1)), 0xFFFFFFFF, 0, 0, 0, 0, CF | ZF},
      {"add to sign", C(VM_ADD, R(0), I(1)), 0x7FFFFFFF, 0, 0, 0x80000000, 0, SF},
      {"add byte carries, keeps upper bits", B(VM_ADD, R(0), I(0x20)), 0x1F0, 0, 0, 0x110, 0, CF},
      {"add byte signs from bit 7", B(VM_ADD, R(0), I(0x40)), 0x40, 0, 0, 0x80, 0, SF},
      {"sub borrows", C(VM_SUB, R(0), I(5)), 3, 0, 0, 0xFFFFFFFE, 0, CF | SF},
      {"sub to zero", C(VM_SUB, R(0), I(5)), 5, 0, CF, 0, 0, ZF},
      {"cmp leaves a", C(VM_CMP, R(0), I(3)), 5, 0, ZF, 5, 0, 0},
      {"cmp byte is a 32-bit difference", B(VM_CMP, R(0), I(2)), 0x101, 0, 0, 0x101, 0, CF | SF},
      {"inc byte wraps in its byte", B(VM_INC, R(0)), 0x1FF, 0, 0, 0x100, 0, ZF},
      {"inc byte has no sign", B(VM_INC, R(0)), 0x7F, 0, 0, 0x80, 0, 0},
      {"dec", C(VM_DEC, R(0)), 0, 0, 0, 0xFFFFFFFF, 0, SF},
      {"dec byte flags the 32-bit result", B(VM_DEC, R(0)), 0x100, 0, 0, 0x1FF, 0, SF},
      {"xor", C(VM_XOR, R(0), I(0xFF00)), 0xF0F0, 0, CF, 0x0FF0, 0, 0},
      {"and", C(VM_AND, R(0), R(1)), 0x80000000, 0x80000001, 0, 0x80000000, 0x80000001, SF},
      {"or zero", C(VM_OR, R(0), I(0)), 0, 0, 0, 0, 0, ZF},
      {"test leaves a", C(VM_TEST, R(0), I(1)), 6, 0, 0, 6, 0, ZF},
      {"not keeps flags", C(VM_NOT, R(0)), 0, 0, CF, 0xFFFFFFFF, 0, CF},
      {"neg", C(VM_NEG, R(0)), 1, 0, 0, 0xFFFFFFFF, 0, CF | SF},
      {"neg zero", C(VM_NEG, R(0)), 0, 0, CF, 0, 0, ZF},
      {"shl carries bit 31 out", C(VM_SHL, R(0), I(1)), 0x80000001, 0, 0, 2, 0, CF},
      {"shl counts modulo 32", C(VM_SHL, R(0), I(33)), 1, 0, 0, 2, 0, 0},
      {"shr carries bit 0 out", C(VM_SHR, R(0), I(1)), 3, 0, 0, 1, 0, CF},
      {"sar keeps the sign", C(VM_SAR, R(0), I(4)), 0x80000000, 0, 0, 0xF8000000, 0, SF},
      {"sar byte is zero-extended first", B(VM_SAR, R(0), I(1)), 0x80, 0, 0, 0x40, 0, 0},
      {"mul keeps the low half and the flags", C(VM_MUL, R(0), R(1)), 0x10000, 0x10003, CF, 0x30000, 0x10003, CF},
      {"mul byte", B(VM_MUL, R(0), I(0x11)), 0x10, 0, 0, 0x10, 0, 0},
      {"div", C(VM_DIV, R(0), I(7)), 100, 0, 0, 14, 0, 0},
      {"div by zero leaves a", C(VM_DIV, R(0), R(1)), 100, 0, SF, 100, 0, SF},
      {"adc adds the carry", C(VM_ADC, R(0), I(1)), 1, 0, CF, 3, 0, 0},
      {"adc wraps with carry in", C(VM_ADC, R(0), I(0)), 0xFFFFFFFF, 0, CF, 0, 0, CF | ZF},
      {"adc equal result with carry in", C(VM_ADC, R(0), I(0xFFFFFFFF)), 5, 0, CF, 5, 0, CF},
      {"sbb borrows the carry", C(VM_SBB, R(0), I(0)), 0, 0, CF, 0xFFFFFFFF, 0, CF | SF},
      {"sbb byte", B(VM_SBB, R(0), I(1)), 0x100, 0, 0, 0x1FF, 0, CF},
      {"movzx", C(VM_MOVZX, R(0), R(1)), 7, 0x1FF, 0, 0xFF, 0x1FF, 0},
      {"movsx", C(VM_MOVSX, R(0), R(1)), 7, 0x80, 0, 0xFFFFFF80, 0x80, 0},
      {"xchg", C(VM_XCHG, R(0), R(1)), 1, 2, 0, 2, 1, 0},
      {"xchg byte swaps low bytes", B(VM_XCHG, R(0), R(1)), 0x1234, 0x5678, 0, 0x1278, 0x5634, 0},
  };
  for (const RegisterCase& c : cases) {
    Machine m;
    m.vm.r[0] = c.r0;
    m.vm.r[1] = c.r1;
    m.vm.flags = c.flagsBefore;
    EXPECT_TRUE(m.run({c.command})) << c.what;
    EXPECT_EQ(m.vm.r[0], c.wantR0) << c.what;
    EXPECT_EQ(m.vm.r[1], c.wantR1) << c.what;
    EXPECT_EQ(m.vm.flags, c.wantFlags) << c.what;
  }
}

// Addresses are (base + displacement) modulo the memory size; a 32-bit access at the last
// address uses the slack bytes and reads back what it wrote.
TEST(FilterVm, MemoryOperandsWrapInsideTheMachine) {
  Machine m;
  m.vm.r[0] = 0xA1B2C3D4;
  m.vm.r[1] = 0x100;
  m.vm.r[2] = 0x3FFF8;
  EXPECT_TRUE(m.run({
      C(VM_MOV, M(1, 4), R(0)),  // 0x104
      B(VM_MOV, A(0x200), I(0xEE)),  // one byte only
      C(VM_MOV, M(2, 0x10), R(0)),  // 0x40008 wraps to 8
      C(VM_MOV, A(0x3FFFF), I(0x11223344)),
      C(VM_MOV, R(3), A(0x3FFFF)),
      B(VM_MOV, R(4), M(1, 0x107)),  // 0x207: the top byte written first, as a byte
      C(VM_MOV, R(5), A(0x40000 + 0x104)),  // an absolute address wraps too
  }));
  const uint8_t* const mem = m.vm.memory;
  EXPECT_EQ(loadLe32(mem + 0x104), 0xA1B2C3D4u);
  EXPECT_EQ(mem[0x200], 0xEE);
  EXPECT_EQ(mem[0x201], 0);
  EXPECT_EQ(loadLe32(mem + 8), 0xA1B2C3D4u);
  EXPECT_EQ(m.vm.r[3], 0x11223344u);
  EXPECT_EQ(mem[0x3FFFF], 0x44);
  EXPECT_EQ(m.vm.r[4], 0u);
  EXPECT_EQ(m.vm.r[5], 0xA1B2C3D4u);
}

TEST(FilterVm, StackInstructionsUseR7BelowTheTopOfMemory) {
  Machine m;
  for (uint32_t k = 0; k < 7; ++k) m.vm.r[k] = 0x100 + k;
  m.vm.flags = CF | SF;
  EXPECT_TRUE(m.run({
      C(VM_PUSH, I(0x55)), C(VM_POP, R(6)),  // 0x55 through 0x3FFFC
      C(VM_PUSHA), C(VM_MOV, R(0), I(0)), C(VM_MOV, R(7), I(0x1000)),
      C(VM_MOV, R(7), I(0x40000 - 32)), C(VM_POPA),  // back to R7 as pusha left it
      C(VM_PUSHF), C(VM_MOV, R(1), M(7)), C(VM_POPF),
  }));
  EXPECT_EQ(loadLe32(m.vm.memory + 0x3FFF8), 0x101u);  // pusha stored R0, then R1 below it
  EXPECT_EQ(m.vm.r[0], 0x100u);
  EXPECT_EQ(m.vm.r[6], 0x55u);
  EXPECT_EQ(m.vm.r[1], CF | SF);
  EXPECT_EQ(m.vm.r[7], VM_STACK_TOP);
  EXPECT_EQ(m.vm.flags, CF | SF);
}

struct JumpCase {
  VmOpcode opcode;
  uint32_t flags;
  bool taken;
};

TEST(FilterVm, ConditionalJumpsFollowTheFlags) {
  const JumpCase cases[] = {
      {VM_JZ, ZF, true}, {VM_JZ, 0, false}, {VM_JNZ, 0, true}, {VM_JNZ, ZF, false},
      {VM_JS, SF, true}, {VM_JS, CF, false}, {VM_JNS, CF, true}, {VM_JNS, SF, false},
      {VM_JB, CF, true}, {VM_JB, ZF, false}, {VM_JBE, ZF, true}, {VM_JBE, CF, true},
      {VM_JBE, SF, false}, {VM_JA, SF, true}, {VM_JA, CF, false}, {VM_JA, ZF, false},
      {VM_JAE, ZF, true}, {VM_JAE, CF, false}, {VM_JMP, 0, true},
  };
  for (const JumpCase& c : cases) {
    Machine m;
    m.vm.flags = c.flags;
    EXPECT_TRUE(m.run({C(c.opcode, I(3)), C(VM_MOV, R(0), I(1)), C(VM_RET), C(VM_MOV, R(0), I(2))}));
    EXPECT_EQ(m.vm.r[0], c.taken ? 2u : 1u) << int(c.opcode) << " flags " << c.flags;
  }
}

TEST(FilterVm, CallReturnsAfterItselfAndTransfersOutsideTheProgramEndTheRun) {
  Machine m;
  EXPECT_TRUE(m.run({C(VM_CALL, I(3)), C(VM_MOV, R(1), I(9)), C(VM_RET), C(VM_MOV, R(0), I(5)), C(VM_RET)}));
  EXPECT_EQ(m.vm.r[0], 5u);
  EXPECT_EQ(m.vm.r[1], 9u);
  EXPECT_EQ(m.vm.r[7], VM_STACK_TOP);

  const std::vector<VmCommand> outside[] = {
      {C(VM_JMP, I(1000)), C(VM_MOV, R(0), I(1))},
      {C(VM_JMP, R(2)), C(VM_MOV, R(0), I(1))},  // R2 = 0xFFFFFFFF
      {C(VM_PUSH, I(77)), C(VM_RET), C(VM_MOV, R(0), I(1))},
      {C(VM_RET), C(VM_MOV, R(0), I(1))},  // empty stack
  };
  for (const std::vector<VmCommand>& program : outside) {
    Machine other;
    other.vm.r[2] = 0xFFFFFFFF;
    EXPECT_TRUE(other.run(program));
    EXPECT_EQ(other.vm.r[0], 0u);
  }
}

struct ImmediateWriteCase {
  const char* what;
  VmCommand command;
  uint32_t r0;
  uint32_t wantR0;
  uint32_t wantImmediate;  // the value of the command's immediate operand afterwards
};

// An immediate operand names its own value field, so a command that writes it changes the
// command: 32 bits, or in byte mode the low byte alone, as a register would.
TEST(FilterVm, WritesToAnImmediateChangeTheCommandsOperand) {
  const ImmediateWriteCase cases[] = {
      {"mov", C(VM_MOV, I(7), R(0)), 99, 99, 99},
      {"xchg, the immediate first", C(VM_XCHG, I(7), R(0)), 99, 7, 99},
      {"xchg, the immediate second", C(VM_XCHG, R(0), I(7)), 99, 7, 99},
      {"add", C(VM_ADD, I(7), R(0)), 5, 5, 12},
      {"inc", C(VM_INC, I(7)), 0, 0, 8},
      {"neg", C(VM_NEG, I(1)), 0, 0, 0xFFFFFFFF},
      {"movsx writes 32 bits", C(VM_MOVSX, I(7), R(0)), 0x80, 0x80, 0xFFFFFF80},
      {"byte mode keeps the upper bits", B(VM_MOV, I(0x1234), R(0)), 0x5678, 0x5678, 0x1278},
  };
  for (const ImmediateWriteCase& c : cases) {
    for (const bool formHandlers : {true, false}) {
      Machine m;
      m.vm.r[0] = c.r0;
      std::vector<VmCommand> program = {c.command, C(VM_RET)};
      EXPECT_TRUE(vmExecute(&m.vm, program.data(), uint32_t(program.size()), formHandlers)) << c.what;
      EXPECT_EQ(m.vm.r[0], c.wantR0) << c.what;
      const VmOperand& immediate = program[0].a.kind == VM_OPERAND_IMMEDIATE ? program[0].a : program[0].b;
      EXPECT_EQ(immediate.value, c.wantImmediate) << c.what << (formHandlers ? "" : ", generic");
    }
  }
}

// The command reads what it wrote when it runs again, in this run and in the next run of
// the same commands: each lap swaps R0 with the immediate and adds R0 to R1.
TEST(FilterVm, ACommandRunAgainReadsTheImmediateItWrote) {
  Machine m;
  std::vector<VmCommand> program = {C(VM_XCHG, R(0), I(5)), C(VM_ADD, R(1), R(0)), C(VM_DEC, R(2)),
                                    C(VM_JNZ, I(0)), C(VM_RET)};
  const uint32_t count = uint32_t(program.size());
  m.vm.r[0] = 100;
  m.vm.r[2] = 3;
  EXPECT_TRUE(vmExecute(&m.vm, program.data(), count));
  EXPECT_EQ(m.vm.r[1], 5u + 100 + 5);
  EXPECT_EQ(m.vm.r[0], 5u);
  EXPECT_EQ(program[0].b.value, 100u);

  m.vm.r[1] = 0;
  m.vm.r[2] = 3;
  EXPECT_TRUE(vmExecute(&m.vm, program.data(), count));
  EXPECT_EQ(m.vm.r[1], 100u + 5 + 100);
  EXPECT_EQ(program[0].b.value, 5u);
}

// Every command counts one step before it runs; a taken transfer fails once the budget is
// used up, so the transfer that would be the budget's last step already fails.
TEST(FilterVm, StepBudgetBoundsEveryLoop) {
  Machine m;
  m.vm.stepBudget = 1000;
  EXPECT_FALSE(m.run({C(VM_JMP, I(0))}));
  EXPECT_EQ(m.vm.stepsUsed, 1000u);
  EXPECT_FALSE(m.run({C(VM_CALL, I(0))}));  // recursion wraps the stack pointer round
  EXPECT_EQ(m.vm.stepsUsed, 1000u);

  m.vm.stepBudget = 4;
  EXPECT_FALSE(m.run({C(VM_NOP), C(VM_NOP), C(VM_NOP), C(VM_JMP, I(100))}));
  m.vm.stepBudget = 5;
  EXPECT_TRUE(m.run({C(VM_NOP), C(VM_NOP), C(VM_NOP), C(VM_JMP, I(100))}));
  EXPECT_EQ(m.vm.stepsUsed, 4u);
  m.vm.stepBudget = 2;
  m.vm.r[7] = VM_STACK_TOP;
  EXPECT_TRUE(m.run({C(VM_NOP), C(VM_NOP), C(VM_NOP), C(VM_NOP)}));  // no transfer, no failure
  EXPECT_EQ(m.vm.stepsUsed, 5u);
}

// The handlers of the operand forms, and comparisons run together with the jump after
// them, against the generic handler that decides operand kinds as it goes: each program
// leaves the same registers, flags, memory and step count both ways. The programs run from
// the same start: registers with high bits set (byte-mode writes must keep them), memory
// that holds a pattern, and every flag set.
struct FormCase {
  const char* what;
  std::vector<VmCommand> program;
};

void startMachine(Machine* m) {
  const uint32_t starts[VM_SP] = {0x100, 0x1FF, 0x80, 0xFFFFFF7F, 0x3FFFE, 3, 0x12345678};
  for (uint32_t k = 0; k < VM_SP; ++k) m->vm.r[k] = starts[k];
  for (uint32_t i = 0; i < 0x400; ++i) m->vm.memory[i] = uint8_t(i * 37 + 11);
  m->vm.memory[0x3FFFF] = 0x80;
  m->vm.flags = CF | ZF | SF;
}

TEST(FilterVm, OperandFormHandlersMatchTheGenericHandler) {
  const FormCase cases[] = {
      {"mov forms", {C(VM_MOV, R(0), R(1)), B(VM_MOV, R(2), M(0, 1)), C(VM_MOV, M(0, 2), R(6)), B(VM_MOV, A(9), R(3)),
                     C(VM_MOV, M(4, 4), A(0x21)), B(VM_MOV, M(1), M(0)), C(VM_MOV, R(5), A(0x3FFFF))}},
      {"add forms and flags", {C(VM_ADD, R(0), I(0xFFFFFF00)), B(VM_ADD, R(1), I(1)), C(VM_PUSHF),
                               B(VM_ADD, R(2), R(2)), C(VM_PUSHF), C(VM_ADD, R(3), M(1, 3)), C(VM_PUSHF),
                               B(VM_ADD, M(0), I(0xF5)), C(VM_PUSHF), C(VM_ADD, A(0x3FFFE), R(6))}},
      {"sub and cmp forms", {B(VM_SUB, R(1), I(2)), C(VM_PUSHF), C(VM_SUB, R(0), M(0)), C(VM_PUSHF),
                             B(VM_CMP, R(2), I(0x81)), C(VM_PUSHF), C(VM_CMP, R(6), M(6)), C(VM_PUSHF),
                             C(VM_CMP, R(0), R(0))}},
      {"logic and test forms", {C(VM_AND, R(6), I(0xF0F0F0F0)), C(VM_PUSHF), B(VM_AND, R(3), R(2)), C(VM_PUSHF),
                                C(VM_TEST, R(3), I(0x80000000)), C(VM_PUSHF), B(VM_TEST, M(1), I(0x10)), C(VM_PUSHF),
                                C(VM_TEST, A(4), R(5))}},
      {"inc dec neg", {C(VM_INC, R(3)), C(VM_PUSHF), B(VM_INC, R(1)), C(VM_PUSHF), B(VM_INC, M(0, 7)), C(VM_PUSHF),
                       C(VM_INC, A(0x3FFFF)), C(VM_PUSHF), B(VM_DEC, R(0)), C(VM_PUSHF), C(VM_DEC, R(5)),
                       C(VM_PUSHF), B(VM_NEG, R(2)), C(VM_PUSHF), C(VM_NEG, R(0))}},
      {"shifts and mul", {C(VM_SHL, R(6), I(4)), C(VM_PUSHF), B(VM_SHL, R(1), I(1)), C(VM_PUSHF),
                          C(VM_SAR, R(3), I(33)), C(VM_PUSHF), B(VM_SAR, R(2), I(7)), C(VM_PUSHF),
                          C(VM_MUL, R(6), M(0, 8)), B(VM_MUL, R(1), M(1))}},
      {"extensions and stack", {C(VM_MOVZX, R(0), M(2, 0x7E)), C(VM_MOVSX, R(1), A(0x3FFFF)),
                                C(VM_MOVZX, M(2, 4), M(0, 1)), C(VM_MOVSX, A(0x40), R(3)), C(VM_MOVSX, M(1), I(0x1F0)),
                                C(VM_PUSH, R(6)),
                                C(VM_PUSH, I(0xABCD)), C(VM_POP, R(2)), C(VM_POP, R(7))}},
      {"fused comparison loop", {C(VM_MOV, R(0), I(0)), C(VM_INC, R(0)), C(VM_CMP, R(0), I(10)), C(VM_JB, I(1)),
                                 C(VM_TEST, R(0), R(0)), C(VM_JZ, I(100)), C(VM_CMP, R(0), M(4)), C(VM_JA, I(9)),
                                 C(VM_PUSHF)}},
      // jns over a neg: the neg runs, is jumped over on a zero and a positive value; a byte-mode neg
      // and a movsx of a register.
      {"absolute values", {C(VM_SHL, R(3), I(1)), C(VM_JNS, I(3)), C(VM_NEG, R(3)), C(VM_PUSHF),
                           C(VM_SUB, R(1), I(0x1FF)), C(VM_JNS, I(7)), C(VM_NEG, R(1)), C(VM_PUSHF),
                           C(VM_ADD, R(0), I(1)), C(VM_JNS, I(11)), C(VM_NEG, R(0)), C(VM_PUSHF),
                           B(VM_SUB, R(2), I(0x90)), C(VM_JNS, I(15)), B(VM_NEG, R(2)), C(VM_PUSHF),
                           C(VM_MOVSX, R(4), R(2)), C(VM_MOVSX, R(5), R(6))}},
      // add and cmp on one register with a jump after them, each operand a value or memory: the
      // sum is compared (the add's flags are lost), the memory compared may be addressed by it.
      {"pointer moved and compared",
       {C(VM_ADD, R(0), R(5)), C(VM_CMP, R(0), I(0x104)), C(VM_JB, I(0)),
        C(VM_ADD, R(2), I(0xFFFFFFF0)), C(VM_CMP, R(2), M(2, 0xFFFFFFF0)), C(VM_JAE, I(7)), C(VM_MOV, R(4), I(1)),
        C(VM_ADD, R(6), M(0)), C(VM_CMP, R(6), R(6)), C(VM_JNZ, I(100)),
        C(VM_ADD, R(1), A(0x3FFFF)), C(VM_CMP, R(1), A(4)), C(VM_JBE, I(14)), C(VM_MOV, R(5), I(9)),
        B(VM_ADD, R(3), I(1)), C(VM_CMP, R(3), I(0)), C(VM_JZ, I(17))}},
      // mov, sub or add, jns over a neg, add to memory: a negative difference, a positive sum
      // added at an address made from the register itself, a zero difference of a register
      // with itself, and the same with a byte-mode add at the end (not run as one).
      {"distances added", {C(VM_MOV, R(5), R(0)), C(VM_SUB, R(5), R(1)), C(VM_JNS, I(4)), C(VM_NEG, R(5)),
                           C(VM_ADD, M(2, 4), R(5)), C(VM_PUSHF),
                           C(VM_MOV, R(5), R(1)), C(VM_ADD, R(5), I(1)), C(VM_JNS, I(10)), C(VM_NEG, R(5)),
                           C(VM_ADD, M(5), R(5)), C(VM_PUSHF),
                           C(VM_MOV, R(6), I(7)), C(VM_SUB, R(6), R(6)), C(VM_JNS, I(16)), C(VM_NEG, R(6)),
                           C(VM_ADD, A(0x3FFFE), R(6)), C(VM_PUSHF),
                           C(VM_MOV, R(4), R(3)), C(VM_ADD, R(4), R(0)), C(VM_JNS, I(22)), C(VM_NEG, R(4)),
                           B(VM_ADD, M(0, 0x20), R(4))}},
  };
  for (const FormCase& c : cases) {
    Machine formed, generic;
    startMachine(&formed);
    startMachine(&generic);
    std::vector<VmCommand> program = c.program;
    program.push_back(C(VM_RET));
    const uint32_t count = uint32_t(program.size());
    EXPECT_TRUE(vmExecute(&formed.vm, program.data(), count, true)) << c.what;
    EXPECT_TRUE(vmExecute(&generic.vm, program.data(), count, false)) << c.what;
    for (uint32_t k = 0; k < VM_REGISTERS; ++k) EXPECT_EQ(formed.vm.r[k], generic.vm.r[k]) << c.what << " R" << k;
    EXPECT_EQ(formed.vm.flags, generic.vm.flags) << c.what;
    EXPECT_EQ(formed.vm.stepsUsed, generic.vm.stepsUsed) << c.what;
    EXPECT_EQ(0, std::memcmp(formed.vm.memory, generic.vm.memory, VM_MEMORY_SIZE + VM_MEMORY_SLACK)) << c.what;
  }
}

// A comparison and the jump after it run as one handler, yet remain two commands: a jump to
// the second one tests the flags as they are, both count as steps, and a budget that ends
// at the jump fails the run there.
TEST(FilterVm, AComparisonRunWithItsJumpStaysTwoCommands) {
  Machine m;
  m.vm.flags = CF;
  EXPECT_TRUE(m.run({C(VM_JMP, I(2)), C(VM_CMP, R(0), I(0)), C(VM_JB, I(4)), C(VM_RET), C(VM_MOV, R(1), I(7))}));
  EXPECT_EQ(m.vm.r[1], 7u);  // the carry from before: cmp 0, 0 would have cleared it
  EXPECT_EQ(m.vm.stepsUsed, 4u);

  std::vector<VmCommand> loop = {C(VM_CMP, R(0), R(0)), C(VM_JZ, I(0))};  // two steps a lap
  for (const uint32_t budget : {2u, 3u, 4u, 7u}) {
    Machine formed, generic;
    formed.vm.stepBudget = budget;
    generic.vm.stepBudget = budget;
    EXPECT_FALSE(vmExecute(&formed.vm, loop.data(), uint32_t(loop.size()), true)) << budget;
    EXPECT_FALSE(vmExecute(&generic.vm, loop.data(), uint32_t(loop.size()), false)) << budget;
    EXPECT_EQ(formed.vm.stepsUsed, (budget + 1) / 2 * 2) << budget;  // the first jump at or past the budget
    EXPECT_EQ(formed.vm.stepsUsed, generic.vm.stepsUsed) << budget;
  }
}

// The absolute value, the distance added to memory and an add with the comparison and jump
// after it run as one handler each, yet a jump to any command inside them runs from there,
// and a budget that ends at their jump fails the run there, leaving what the commands before
// it left: the same as command by command, for every budget up to a few laps of each loop.
TEST(FilterVm, FusedAbsoluteValuesStayCommandsForJumpsAndTheBudget) {
  std::vector<VmCommand> loops[] = {
      // The jns taken on every lap, then never: R0 counts up from 1 and the difference falls below 0.
      {C(VM_MOV, R(1), R(0)), C(VM_SUB, R(1), I(3)), C(VM_JNS, I(4)), C(VM_NEG, R(1)), C(VM_ADD, A(0x100), R(1)),
       C(VM_INC, R(0)), C(VM_JMP, I(0))},
      // Into the middle: to the sub, the neg and the add.
      {C(VM_JMP, I(2)), C(VM_MOV, R(1), R(0)), C(VM_ADD, R(1), I(0xFFFFFFFE)), C(VM_JNS, I(5)), C(VM_NEG, R(1)),
       C(VM_ADD, M(3), R(1)), C(VM_DEC, R(0)), C(VM_JZ, I(4)), C(VM_JS, I(5)), C(VM_JMP, I(1))},
      {C(VM_SUB, R(0), I(2)), C(VM_JNS, I(3)), C(VM_NEG, R(0)), C(VM_INC, R(0)), C(VM_JMP, I(0))},
      // add and cmp with the jump: taken on every lap, and entered at the cmp.
      {C(VM_ADD, R(3), I(4)), C(VM_CMP, R(3), M(0)), C(VM_JNZ, I(0))},
      {C(VM_JMP, I(2)), C(VM_ADD, R(3), M(1)), C(VM_CMP, R(3), I(0x300)), C(VM_JB, I(1))},
  };
  for (std::vector<VmCommand>& loop : loops) {
    for (uint32_t budget = 1; budget <= 40; ++budget) {
      Machine formed, generic;
      for (Machine* m : {&formed, &generic}) {
        m->vm.r[0] = 1;
        m->vm.r[3] = 0x200;
        m->vm.stepBudget = budget;
      }
      const bool formedDone = vmExecute(&formed.vm, loop.data(), uint32_t(loop.size()), true);
      const bool genericDone = vmExecute(&generic.vm, loop.data(), uint32_t(loop.size()), false);
      EXPECT_EQ(formedDone, genericDone) << budget;
      EXPECT_EQ(formed.vm.stepsUsed, generic.vm.stepsUsed) << budget;
      EXPECT_EQ(formed.vm.flags, generic.vm.flags) << budget;
      for (uint32_t k = 0; k < VM_REGISTERS; ++k) EXPECT_EQ(formed.vm.r[k], generic.vm.r[k]) << budget << " R" << k;
      EXPECT_EQ(0, std::memcmp(formed.vm.memory, generic.vm.memory, VM_MEMORY_SIZE + VM_MEMORY_SLACK)) << budget;
    }
  }
}

TEST(FilterVm, TheFullBudgetIsTheFormatsStepLimit) {
  Machine m;
  EXPECT_EQ(m.vm.stepBudget, 25000000u);
}

}  // namespace
