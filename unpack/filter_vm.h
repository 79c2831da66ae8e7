// FilterVm: the 32-bit register machine that filter programs run on, its memory layout,
// and the interpreter of prepared commands. A run has a step budget, so a program that
// loops forever costs a bounded amount of work and then fails.
#pragma once

#include "base/memory.h"
#include "base/types.h"

// Machine memory; every data address is taken modulo its size. Four bytes of slack let a
// 32-bit access at the last address stay inside the block.
const uint32_t VM_MEMORY_SIZE = 0x40000;
const uint32_t VM_MEMORY_MASK = VM_MEMORY_SIZE - 1;
const uint32_t VM_MEMORY_SLACK = 4;
// The global area: the registers' start values and the run's parameters and results, then
// the filter's persistent data and its static data.
const uint32_t VM_GLOBAL_ADDRESS = 0x3C000;
const uint32_t VM_GLOBAL_SIZE = 0x2000;
const uint32_t VM_GLOBAL_BLOCK_LENGTH = 0x1C;  // in: the range's length; out: output size
const uint32_t VM_GLOBAL_OUTPUT_OFFSET = 0x20;  // in: 0; out: where the output starts
const uint32_t VM_GLOBAL_FILE_POSITION = 0x24;  // 64 bits: where the range's output starts
const uint32_t VM_GLOBAL_RUN_COUNT = 0x2C;
const uint32_t VM_GLOBAL_PERSISTENT_SIZE = 0x30;  // out: persistent bytes to keep
const uint32_t VM_GLOBAL_HEADER_SIZE = 0x40;  // the persistent data starts here
const uint32_t VM_PERSISTENT_MAX = VM_GLOBAL_SIZE - VM_GLOBAL_HEADER_SIZE;
// The stack grows down from the end of memory; a ret with the stack pointer here ends a run.
const uint32_t VM_STACK_TOP = VM_MEMORY_SIZE;
// Steps of one run before it fails.
const uint32_t VM_STEP_BUDGET = 25000000;

const uint32_t VM_REGISTERS = 8;
const uint32_t VM_START_REGISTERS = 7;  // R7 is the stack pointer, set by the machine
const uint32_t VM_SP = 7;
// A cell after R7 that always holds 0: immediates and absolute addresses read it as their
// base, so every operand value is one register plus one constant.
const uint32_t VM_ZERO_REGISTER = VM_REGISTERS;

const uint32_t VM_FLAG_CARRY = 1;
const uint32_t VM_FLAG_ZERO = 2;
const uint32_t VM_FLAG_SIGN = 0x80000000;

enum VmOpcode : uint8_t {
  VM_MOV, VM_CMP, VM_ADD, VM_SUB, VM_JZ, VM_JNZ, VM_INC, VM_DEC, VM_JMP, VM_XOR,
  VM_AND, VM_OR, VM_TEST, VM_JS, VM_JNS, VM_JB, VM_JBE, VM_JA, VM_JAE, VM_PUSH,
  VM_POP, VM_CALL, VM_RET, VM_NOT, VM_SHL, VM_SHR, VM_SAR, VM_NEG, VM_PUSHA, VM_POPA,
  VM_PUSHF, VM_POPF, VM_MOVZX, VM_MOVSX, VM_XCHG, VM_MUL, VM_DIV, VM_ADC, VM_SBB, VM_NOP,
  VM_STANDARD,  // runs a built-in routine; never decoded from bytecode
  VM_OPCODE_COUNT
};

enum VmOperandKind : uint8_t {
  VM_OPERAND_NONE,
  VM_OPERAND_REGISTER,  // reg
  VM_OPERAND_IMMEDIATE,  // value; a write changes it in the program, for later runs too
  VM_OPERAND_MEMORY,  // [reg + value]
  VM_OPERAND_ABSOLUTE,  // [value]
};

struct VmOperand {
  VmOperandKind kind;
  uint8_t reg;
  uint32_t value;  // immediate value or displacement
};

struct VmCommand {
  VmOpcode opcode;
  bool byteMode;  // operands are the low byte of registers, single bytes of memory
  VmOperand a;
  VmOperand b;
};

// A command in the interpreter's own form, made from a VmCommand once per program: the
// handler for its opcode and operand kinds, and its operands as a register number plus a
// constant (the zero register stands in for immediates and absolute addresses), so a step
// decodes nothing. Jumps hold their resolved target (the command count when it lies
// outside the program) and the flags they test.
struct VmStep {
  uint8_t handler;
  uint8_t ra, rb;  // registers of the operands
  uint8_t invert;  // jumps: taken when the tested flags are all clear
  uint32_t width;  // 0xFF in byte mode, else 0xFFFFFFFF
  uint32_t da, db;  // the constants added to ra and rb; jumps: da the target, db the flags
};

struct FilterVm {
  uint8_t* memory;  // VM_MEMORY_SIZE + VM_MEMORY_SLACK bytes, null until the first record
  uint32_t r[VM_REGISTERS + 1];  // R0-R7 and the zero register
  uint32_t flags;
  uint32_t stepBudget;  // VM_STEP_BUDGET; tests and the fuzzer lower it
  uint32_t stepsUsed;  // steps of the last run
};

// No memory yet, the full step budget.
void vmInit(FilterVm* vm);
// Allocates the memory on first use (out of memory ends the process); it is cleared once
// so that programs reading unwritten memory behave the same every time.
void vmAllocate(FilterVm* vm);
void vmRelease(FilterVm* vm);

// Makes `steps` the count + 1 steps of commands[0..count), the last one ending the run.
// formHandlers false sends every command without a control transfer through the generic
// handler (builds optimised for size always do), which tests compare with the handlers of
// the operand forms. Out of memory ends the process.
void vmTranslate(const VmCommand* commands, uint32_t count, GrowArray<VmStep>* steps, bool formHandlers = true);

// Runs commands[0..count) from command 0 on the current machine state, given their steps
// from vmTranslate. False when the step budget ran out at a taken jump, call or ret. A
// jump, call or ret to an index at or past count, and a ret on an empty stack, end the run
// successfully. A command that writes one of its immediate operands changes it in
// commands[], where the command reads it when it runs again, in this run or a later one;
// the steps stay valid.
bool vmRun(FilterVm* vm, const VmStep* steps, VmCommand* commands, uint32_t count);

// vmRun on commands translated for this run alone.
bool vmExecute(FilterVm* vm, VmCommand* commands, uint32_t count, bool formHandlers = true);

// Right shift that keeps the sign, spelled out since shifting a negative value is not
// portable arithmetic.
inline int32_t shiftRightArithmetic(int32_t value, uint32_t count) {
  return value >= 0 ? value >> count : ~(~value >> count);
}

inline uint32_t loadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void storeLe32(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value);
  p[1] = uint8_t(value >> 8);
  p[2] = uint8_t(value >> 16);
  p[3] = uint8_t(value >> 24);
}

// The u32 at a masked machine address.
inline uint32_t vmLoad(const FilterVm* vm, uint32_t address) {
  return loadLe32(vm->memory + (address & VM_MEMORY_MASK));
}
inline void vmStore(FilterVm* vm, uint32_t address, uint32_t value) {
  storeLe32(vm->memory + (address & VM_MEMORY_MASK), value);
}
