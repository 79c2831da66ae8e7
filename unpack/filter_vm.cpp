// The filter machine's interpreter: operand access, flags, the stack and the step budget.
#include "unpack/filter_vm.h"

#include "base/strings.h"
#include "unpack/filter_builtins.h"

namespace {

const uint32_t WORD_BYTES = 4;
const uint32_t BYTE_MASK = 0xFF;
const uint32_t BYTE_SIGN = 0x80;
const uint32_t SHIFT_MASK = 31;

uint32_t operandAddress(const FilterVm* vm, const VmOperand& op) {
  const uint32_t base = op.kind == VM_OPERAND_MEMORY ? vm->r[op.reg] : 0;
  return (base + op.value) & VM_MEMORY_MASK;
}

// Byte mode reads the zero-extended low byte.
uint32_t readOperand(const FilterVm* vm, const VmOperand& op, bool byteMode) {
  uint32_t value = 0;
  switch (op.kind) {
    case VM_OPERAND_REGISTER: value = vm->r[op.reg]; break;
    case VM_OPERAND_IMMEDIATE: value = op.value; break;
    case VM_OPERAND_MEMORY:
    case VM_OPERAND_ABSOLUTE: {
      const uint8_t* const cell = vm->memory + operandAddress(vm, op);
      return byteMode ? cell[0] : loadLe32(cell);
    }
    default: break;
  }
  return byteMode ? value & BYTE_MASK : value;
}

// A byte-mode write changes one byte, of memory or of a register alike (its upper 24 bits
// stay). Writes to immediates are dropped: the program is shared by every run of the
// filter, and a run's output must not depend on the runs before it.
void writeOperand(FilterVm* vm, const VmOperand& op, bool byteMode, uint32_t value) {
  switch (op.kind) {
    case VM_OPERAND_REGISTER:
      vm->r[op.reg] = byteMode ? (vm->r[op.reg] & ~BYTE_MASK) | (value & BYTE_MASK) : value;
      break;
    case VM_OPERAND_MEMORY:
    case VM_OPERAND_ABSOLUTE: {
      uint8_t* const cell = vm->memory + operandAddress(vm, op);
      if (byteMode) {
        cell[0] = uint8_t(value);
      } else {
        storeLe32(cell, value);
      }
      break;
    }
    default: break;
  }
}

// Zero, or the sign of the 32-bit value (a zero-extended byte never has it).
uint32_t zeroSign(uint32_t result) { return result == 0 ? VM_FLAG_ZERO : result & VM_FLAG_SIGN; }

uint32_t carryIf(bool condition) { return condition ? VM_FLAG_CARRY : 0; }

// cmp and sub: the 32-bit difference, borrow when it exceeds the minuend.
uint32_t subtractFlags(uint32_t a, uint32_t result) {
  return result == 0 ? VM_FLAG_ZERO : carryIf(result > a) | (result & VM_FLAG_SIGN);
}

// add alone takes the sign from bit 7 in byte mode; a sum that wraps to 0 sets carry and
// zero together.
uint32_t addFlags(uint32_t a, uint32_t result, bool byteMode) {
  const uint32_t signBit = byteMode ? BYTE_SIGN : VM_FLAG_SIGN;
  const uint32_t zeroOrSign = result == 0 ? VM_FLAG_ZERO : (result & signBit) != 0 ? VM_FLAG_SIGN : 0;
  return carryIf(result < a) | zeroOrSign;
}

uint32_t widthMask(bool byteMode) { return byteMode ? BYTE_MASK : 0xFFFFFFFF; }

bool conditionHolds(VmOpcode opcode, uint32_t flags) {
  const bool carry = (flags & VM_FLAG_CARRY) != 0;
  const bool zero = (flags & VM_FLAG_ZERO) != 0;
  const bool sign = (flags & VM_FLAG_SIGN) != 0;
  switch (opcode) {
    case VM_JZ: return zero;
    case VM_JNZ: return !zero;
    case VM_JS: return sign;
    case VM_JNS: return !sign;
    case VM_JB: return carry;
    case VM_JBE: return carry || zero;
    case VM_JA: return !carry && !zero;
    case VM_JAE: return !carry;
    default: return true;  // jmp
  }
}

void push(FilterVm* vm, uint32_t value) {
  vm->r[VM_SP] -= WORD_BYTES;
  vmStore(vm, vm->r[VM_SP], value);
}

uint32_t pop(FilterVm* vm) {
  const uint32_t value = vmLoad(vm, vm->r[VM_SP]);
  vm->r[VM_SP] += WORD_BYTES;
  return value;
}

void pushAll(FilterVm* vm) {
  const uint32_t sp = vm->r[VM_SP];
  for (uint32_t k = 0; k < VM_REGISTERS; ++k) vmStore(vm, sp - WORD_BYTES * (k + 1), vm->r[k]);
  vm->r[VM_SP] = sp - WORD_BYTES * VM_REGISTERS;
}

// The stack pointer itself is restored last, from the lowest slot.
void popAll(FilterVm* vm) {
  const uint32_t sp = vm->r[VM_SP];
  for (uint32_t k = 0; k < VM_SP; ++k) vm->r[k] = vmLoad(vm, sp + WORD_BYTES * (VM_SP - k));
  vm->r[VM_SP] = vmLoad(vm, sp);
}

// The commands that compute a value from a and b and write it to a; false for the others.
bool computeArithmetic(FilterVm* vm, const VmCommand& c) {
  const bool byteMode = c.byteMode;
  const uint32_t a = readOperand(vm, c.a, byteMode);
  const uint32_t b = readOperand(vm, c.b, byteMode);
  const uint32_t mask = widthMask(byteMode);
  const uint32_t carryIn = vm->flags & VM_FLAG_CARRY;
  uint32_t r = 0;
  switch (c.opcode) {
    case VM_ADD: r = (a + b) & mask; vm->flags = addFlags(a, r, byteMode); break;
    case VM_SUB: r = a - b; vm->flags = subtractFlags(a, r); break;
    case VM_INC: r = (a + 1) & mask; vm->flags = zeroSign(r); break;
    case VM_DEC: r = a - 1; vm->flags = zeroSign(r); break;
    case VM_XOR: r = a ^ b; vm->flags = zeroSign(r); break;
    case VM_AND: r = a & b; vm->flags = zeroSign(r); break;
    case VM_OR: r = a | b; vm->flags = zeroSign(r); break;
    case VM_NOT: r = ~a; break;
    case VM_NEG: r = 0 - a; vm->flags = r == 0 ? VM_FLAG_ZERO : VM_FLAG_CARRY | (r & VM_FLAG_SIGN); break;
    case VM_SHL:
      r = a << (b & SHIFT_MASK);
      vm->flags = zeroSign(r) | carryIf(((a << ((b - 1) & SHIFT_MASK)) & VM_FLAG_SIGN) != 0);
      break;
    case VM_SHR:
      r = a >> (b & SHIFT_MASK);
      vm->flags = zeroSign(r) | carryIf(((a >> ((b - 1) & SHIFT_MASK)) & 1) != 0);
      break;
    case VM_SAR:
      r = uint32_t(shiftRightArithmetic(int32_t(a), b & SHIFT_MASK));
      vm->flags = zeroSign(r) | carryIf((shiftRightArithmetic(int32_t(a), (b - 1) & SHIFT_MASK) & 1) != 0);
      break;
    case VM_MUL: r = a * b; break;
    case VM_DIV: r = b != 0 ? a / b : a; break;
    case VM_ADC:
      r = (a + b + carryIn) & mask;
      vm->flags = zeroSign(r) | carryIf(r < a || (r == a && carryIn != 0));
      break;
    case VM_SBB:
      r = (a - b - carryIn) & mask;
      vm->flags = zeroSign(r) | carryIf(r > a || (r == a && carryIn != 0));
      break;
    default: return false;
  }
  writeOperand(vm, c.a, byteMode, r);
  return true;
}

// The commands that move data or set flags without a computed result; false for others.
bool moveData(FilterVm* vm, const VmCommand& c) {
  const bool byteMode = c.byteMode;
  switch (c.opcode) {
    case VM_MOV: writeOperand(vm, c.a, byteMode, readOperand(vm, c.b, byteMode)); return true;
    case VM_CMP: {
      const uint32_t a = readOperand(vm, c.a, byteMode);
      vm->flags = subtractFlags(a, a - readOperand(vm, c.b, byteMode));
      return true;
    }
    case VM_TEST:
      vm->flags = zeroSign(readOperand(vm, c.a, byteMode) & readOperand(vm, c.b, byteMode));
      return true;
    case VM_MOVZX: writeOperand(vm, c.a, false, readOperand(vm, c.b, true)); return true;
    case VM_MOVSX:
      writeOperand(vm, c.a, false, uint32_t(int32_t(int8_t(readOperand(vm, c.b, true)))));
      return true;
    case VM_XCHG: {
      const uint32_t a = readOperand(vm, c.a, byteMode);
      writeOperand(vm, c.a, byteMode, readOperand(vm, c.b, byteMode));
      writeOperand(vm, c.b, byteMode, a);
      return true;
    }
    case VM_PUSH: push(vm, readOperand(vm, c.a, false)); return true;
    case VM_POP: writeOperand(vm, c.a, false, pop(vm)); return true;
    case VM_PUSHA: pushAll(vm); return true;
    case VM_POPA: popAll(vm); return true;
    case VM_PUSHF: push(vm, vm->flags); return true;
    case VM_POPF: vm->flags = pop(vm); return true;
    case VM_NOP: return true;
    case VM_STANDARD: runBuiltin(vm, c.a.value); return true;
    default: return false;
  }
}

}  // namespace

void vmInit(FilterVm* vm) {
  vm->memory = nullptr;
  memFill(vm->r, 0, sizeof vm->r);
  vm->flags = 0;
  vm->stepBudget = VM_STEP_BUDGET;
  vm->stepsUsed = 0;
}

void vmAllocate(FilterVm* vm) {
  if (vm->memory != nullptr) return;
  vm->memory = static_cast<uint8_t*>(memAlloc(VM_MEMORY_SIZE + VM_MEMORY_SLACK));
  if (vm->memory == nullptr) reportOutOfMemory();
  memFill(vm->memory, 0, VM_MEMORY_SIZE + VM_MEMORY_SLACK);
}

void vmRelease(FilterVm* vm) {
  memFree(vm->memory);
  vm->memory = nullptr;
}

// The interpreter. State: ip is the index of the next command; every command executed
// counts one step in stepsUsed, before it runs. Control transfers (jumps taken, call, ret
// with a return address) then test the budget: once it is used up the run fails, so a
// loop of any shape stops after stepBudget steps. Straight-line commands never fail, as a
// program's length bounds them. A transfer to an index at or past count ends the run.
bool vmExecute(FilterVm* vm, const VmCommand* commands, uint32_t count) {
  vm->stepsUsed = 0;
  uint32_t ip = 0;
  while (ip < count) {
    const VmCommand& c = commands[ip];
    ++vm->stepsUsed;
    uint32_t target = ip + 1;
    switch (c.opcode) {
      case VM_JZ: case VM_JNZ: case VM_JMP: case VM_JS: case VM_JNS:
      case VM_JB: case VM_JBE: case VM_JA: case VM_JAE:
        if (!conditionHolds(c.opcode, vm->flags)) break;
        target = readOperand(vm, c.a, false);
        if (vm->stepsUsed >= vm->stepBudget) return false;
        break;
      case VM_CALL:
        push(vm, ip + 1);
        target = readOperand(vm, c.a, false);
        if (vm->stepsUsed >= vm->stepBudget) return false;
        break;
      case VM_RET:
        if (vm->r[VM_SP] >= VM_STACK_TOP) return true;
        target = pop(vm);
        if (vm->stepsUsed >= vm->stepBudget) return false;
        break;
      default:
        if (!moveData(vm, c)) computeArithmetic(vm, c);
        break;
    }
    ip = target;
  }
  return true;
}
