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

// Any command other than a control transfer, the slow way round: kinds decided per access.
void runCommand(FilterVm* vm, const VmCommand& c) {
  if (!moveData(vm, c)) computeArithmetic(vm, c);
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


namespace {

// The handlers a step can have. The two-operand commands that programs use in their loops
// have one handler per form of their operands: the first a register or memory, the second
// a value (register or immediate) or memory; every other command, and every other form,
// takes the generic handler.
enum StepHandler : uint8_t {
  STEP_END, STEP_GENERIC, STEP_NOP, STEP_JUMP, STEP_JUMP_OPERAND, STEP_CALL, STEP_CALL_OPERAND, STEP_RET,
  STEP_PUSH, STEP_POP, STEP_INC_R, STEP_INC_M, STEP_DEC_R, STEP_DEC_M, STEP_NEG_R, STEP_MOVZX_RM, STEP_MOVSX_RM,
  STEP_MOV_RV, STEP_MOV_RM, STEP_MOV_MV, STEP_MOV_MM,
  STEP_ADD_RV, STEP_ADD_RM, STEP_ADD_MV,
  STEP_SUB_RV, STEP_SUB_RM, STEP_SUB_MV,
  STEP_CMP_RV, STEP_CMP_RM, STEP_CMP_MV,
  STEP_AND_RV, STEP_AND_RM, STEP_AND_MV,
  STEP_OR_RV, STEP_OR_RM, STEP_OR_MV,
  STEP_XOR_RV, STEP_XOR_RM, STEP_XOR_MV,
  STEP_TEST_RV, STEP_TEST_RM, STEP_TEST_MV,
  STEP_SHL_RV, STEP_SHR_RV, STEP_SAR_RV, STEP_MUL_RV, STEP_MUL_RM,
  STEP_HANDLER_COUNT
};

// Offsets from a command's first handler by the forms of its operands.
enum OperandForms : uint8_t { FORMS_RV, FORMS_RM, FORMS_MV, FORMS_MM, FORMS_OTHER };

// The first handler of each two-operand command and the forms after it that it has.
struct FormedHandler {
  VmOpcode opcode;
  StepHandler first;
  OperandForms lastForm;
};

const FormedHandler FORMED_HANDLERS[] = {
    {VM_MOV, STEP_MOV_RV, FORMS_MM}, {VM_ADD, STEP_ADD_RV, FORMS_MV}, {VM_SUB, STEP_SUB_RV, FORMS_MV},
    {VM_CMP, STEP_CMP_RV, FORMS_MV}, {VM_AND, STEP_AND_RV, FORMS_MV}, {VM_OR, STEP_OR_RV, FORMS_MV},
    {VM_XOR, STEP_XOR_RV, FORMS_MV}, {VM_TEST, STEP_TEST_RV, FORMS_MV}, {VM_SHL, STEP_SHL_RV, FORMS_RV},
    {VM_SHR, STEP_SHR_RV, FORMS_RV}, {VM_SAR, STEP_SAR_RV, FORMS_RV}, {VM_MUL, STEP_MUL_RV, FORMS_RM},
};

// The flags each conditional jump tests, and whether it jumps when they are all clear; jmp
// tests none and always jumps.
struct JumpCondition {
  VmOpcode opcode;
  uint32_t flags;
  bool whenClear;
};

const JumpCondition JUMP_CONDITIONS[] = {
    {VM_JZ, VM_FLAG_ZERO, false}, {VM_JNZ, VM_FLAG_ZERO, true}, {VM_JS, VM_FLAG_SIGN, false},
    {VM_JNS, VM_FLAG_SIGN, true}, {VM_JB, VM_FLAG_CARRY, false}, {VM_JAE, VM_FLAG_CARRY, true},
    {VM_JBE, VM_FLAG_CARRY | VM_FLAG_ZERO, false}, {VM_JA, VM_FLAG_CARRY | VM_FLAG_ZERO, true},
    {VM_JMP, 0, true},
};

bool isMemory(const VmOperand& op) { return op.kind == VM_OPERAND_MEMORY || op.kind == VM_OPERAND_ABSOLUTE; }
bool isValue(const VmOperand& op) { return op.kind == VM_OPERAND_REGISTER || op.kind == VM_OPERAND_IMMEDIATE; }

// The operand as a register plus a constant: its value for registers and immediates, its
// address before masking for memory.
void splitOperand(const VmOperand& op, uint8_t* reg, uint32_t* constant) {
  const bool hasRegister = op.kind == VM_OPERAND_REGISTER || op.kind == VM_OPERAND_MEMORY;
  *reg = hasRegister ? op.reg : uint8_t(VM_ZERO_REGISTER);
  *constant = op.kind == VM_OPERAND_REGISTER ? 0 : op.value;
}

OperandForms formsOf(const VmCommand& c) {
  const bool aRegister = c.a.kind == VM_OPERAND_REGISTER;
  if (!aRegister && !isMemory(c.a)) return FORMS_OTHER;
  if (isValue(c.b)) return aRegister ? FORMS_RV : FORMS_MV;
  if (isMemory(c.b)) return aRegister ? FORMS_RM : FORMS_MM;
  return FORMS_OTHER;
}

StepHandler formedHandler(const VmCommand& c) {
  const OperandForms forms = formsOf(c);
  for (const FormedHandler& h : FORMED_HANDLERS) {
    if (h.opcode == c.opcode) return forms <= h.lastForm ? StepHandler(h.first + forms) : STEP_GENERIC;
  }
  return STEP_GENERIC;
}

bool isImmediate(const VmOperand& op) { return op.kind == VM_OPERAND_IMMEDIATE; }

StepHandler singleOperandHandler(const VmCommand& c) {
  const bool aRegister = c.a.kind == VM_OPERAND_REGISTER;
  const bool aMemory = isMemory(c.a);
  switch (c.opcode) {
    case VM_INC: return aRegister ? STEP_INC_R : aMemory ? STEP_INC_M : STEP_GENERIC;
    case VM_DEC: return aRegister ? STEP_DEC_R : aMemory ? STEP_DEC_M : STEP_GENERIC;
    case VM_NEG: return aRegister ? STEP_NEG_R : STEP_GENERIC;
    case VM_MOVZX: return aRegister && isMemory(c.b) ? STEP_MOVZX_RM : STEP_GENERIC;
    case VM_MOVSX: return aRegister && isMemory(c.b) ? STEP_MOVSX_RM : STEP_GENERIC;
    case VM_PUSH: return isValue(c.a) ? STEP_PUSH : STEP_GENERIC;
    case VM_POP: return aRegister ? STEP_POP : STEP_GENERIC;
    case VM_CALL: return isImmediate(c.a) ? STEP_CALL : STEP_CALL_OPERAND;
    case VM_RET: return STEP_RET;
    case VM_NOP: return STEP_NOP;
    default: return formedHandler(c);
  }
}

VmStep translateCommand(const VmCommand& c, uint32_t count) {
  VmStep s;
  s.handler = singleOperandHandler(c);
  s.invert = 0;
  s.width = widthMask(c.byteMode);
  splitOperand(c.a, &s.ra, &s.da);
  splitOperand(c.b, &s.rb, &s.db);
  // A pushed value is read as the second operand of the others.
  if (s.handler == STEP_PUSH) {
    s.rb = s.ra;
    s.db = s.da;
  }
  for (const JumpCondition& j : JUMP_CONDITIONS) {
    if (j.opcode != c.opcode) continue;
    s.handler = isImmediate(c.a) ? STEP_JUMP : STEP_JUMP_OPERAND;
    s.db = j.flags;
    s.invert = j.whenClear;
  }
  if (isImmediate(c.a) && (s.handler == STEP_JUMP || s.handler == STEP_CALL)) {
    s.da = c.a.value < count ? c.a.value : count;
  }
  return s;
}

uint32_t signBitOf(uint32_t width) { return (width >> 1) + 1; }

uint32_t loadWidth(const uint8_t* cell, uint32_t width) { return loadLe32(cell) & width; }

void storeWidth(uint8_t* cell, uint32_t value, uint32_t width) {
  if (width == BYTE_MASK) {
    cell[0] = uint8_t(value);
  } else {
    storeLe32(cell, value);
  }
}

}  // namespace

void vmTranslate(const VmCommand* commands, uint32_t count, GrowArray<VmStep>* steps) {
  arrayResize(steps, count + 1);
  for (uint32_t i = 0; i < count; ++i) steps->data[i] = translateCommand(commands[i], count);
  VmStep end = {};
  end.handler = STEP_END;
  steps->data[count] = end;
}

// The interpreter, threaded: each handler ends by jumping straight to the next step's
// handler. State: s is the step to run (its index is the command's), used the steps of
// this run, flags the machine's flags (written back to the machine around the generic
// handler and at the end), r the registers and mem the memory. Every command counts one
// step before it runs. Control transfers (jumps taken, call, ret with a return address)
// then test the budget: once it is used up the run fails, so a loop of any shape stops
// after stepBudget steps. Straight-line commands never fail, as a program's length bounds
// them. A transfer to an index at or past count reaches the end step, which ends the run.
//
// The two-operand handlers read both operands at the command's width (a 32-bit load masked
// to a byte is safe at any masked address thanks to the slack), compute, and write the
// result at that width: into a register's low byte alone in byte mode.
bool vmRun(FilterVm* vm, const VmStep* steps, const VmCommand* commands, uint32_t count) {
  static const void* const HANDLERS[STEP_HANDLER_COUNT] = {
      &&end, &&generic, &&nop, &&jump, &&jumpOperand, &&call, &&callOperand, &&ret,
      &&push, &&pop, &&incR, &&incM, &&decR, &&decM, &&negR, &&movzxRM, &&movsxRM,
      &&movRV, &&movRM, &&movMV, &&movMM,
      &&addRV, &&addRM, &&addMV,
      &&subRV, &&subRM, &&subMV,
      &&cmpRV, &&cmpRM, &&cmpMV,
      &&andRV, &&andRM, &&andMV,
      &&orRV, &&orRM, &&orMV,
      &&xorRV, &&xorRM, &&xorMV,
      &&testRV, &&testRM, &&testMV,
      &&shlRV, &&shrRV, &&sarRV, &&mulRV, &&mulRM,
  };
  uint32_t* const r = vm->r;
  uint8_t* const mem = vm->memory;
  const uint32_t budget = vm->stepBudget;
  uint32_t used = 0;
  uint32_t flags = vm->flags;
  uint32_t target = 0;
  bool finished = true;
  const VmStep* s = steps;
  r[VM_ZERO_REGISTER] = 0;

#define VM_DISPATCH() goto* HANDLERS[s->handler]
#define VM_NEXT() \
  do {            \
    ++s;          \
    VM_DISPATCH(); \
  } while (0)
#define VM_TRANSFER()                     \
  do {                                    \
    if (used >= budget) goto fail;        \
    s = steps + (target < count ? target : count); \
    VM_DISPATCH();                        \
  } while (0)
#define VM_CELL_A() (mem + ((r[s->ra] + s->da) & VM_MEMORY_MASK))
#define VM_CELL_B() (mem + ((r[s->rb] + s->db) & VM_MEMORY_MASK))
#define VM_VALUE_B() ((r[s->rb] + s->db) & w)
// The forms of a two-operand command: the first operand a register (R) or memory (M), the
// second a value (V, register or immediate) or memory. BODY computes res (preset to a)
// and the flags from a and b.
#define VM_FORM_R(LABEL, READ_B, BODY)          \
  LABEL : {                                     \
    ++used;                                     \
    const uint32_t w = s->width;                \
    uint32_t* const cell = &r[s->ra];           \
    const uint32_t a = *cell & w, b = READ_B;   \
    uint32_t res = a;                           \
    BODY;                                       \
    *cell = (*cell & ~w) | (res & w);           \
    VM_NEXT();                                  \
  }
#define VM_FORM_MV(LABEL, BODY)                               \
  LABEL : {                                                   \
    ++used;                                                   \
    const uint32_t w = s->width;                              \
    uint8_t* const cell = VM_CELL_A();                        \
    const uint32_t a = loadWidth(cell, w), b = VM_VALUE_B();  \
    uint32_t res = a;                                         \
    BODY;                                                     \
    storeWidth(cell, res, w);                                 \
    VM_NEXT();                                                \
  }
#define VM_FORM_RV(LABEL, BODY) VM_FORM_R(LABEL, VM_VALUE_B(), BODY)
#define VM_FORM_RM(LABEL, BODY) VM_FORM_R(LABEL, loadWidth(VM_CELL_B(), w), BODY)
#define VM_FORMS(RV, RM, MV, BODY) VM_FORM_RV(RV, BODY) VM_FORM_RM(RM, BODY) VM_FORM_MV(MV, BODY)

  VM_DISPATCH();

  VM_FORMS(movRV, movRM, movMV, res = b)
  VM_FORMS(addRV, addRM, addMV, res = (a + b) & w;
           flags = carryIf(res < a) | (res == 0 ? VM_FLAG_ZERO : (res & signBitOf(w)) != 0 ? VM_FLAG_SIGN : 0))
  VM_FORMS(subRV, subRM, subMV, res = a - b; flags = subtractFlags(a, res))
  VM_FORMS(cmpRV, cmpRM, cmpMV, flags = subtractFlags(a, a - b))
  VM_FORMS(andRV, andRM, andMV, res = a & b; flags = zeroSign(res))
  VM_FORMS(orRV, orRM, orMV, res = a | b; flags = zeroSign(res))
  VM_FORMS(xorRV, xorRM, xorMV, res = a ^ b; flags = zeroSign(res))
  VM_FORMS(testRV, testRM, testMV, flags = zeroSign(a & b))
  VM_FORM_RV(shlRV, res = a << (b & SHIFT_MASK);
           flags = zeroSign(res) | carryIf(((a << ((b - 1) & SHIFT_MASK)) & VM_FLAG_SIGN) != 0))
  VM_FORM_RV(shrRV, res = a >> (b & SHIFT_MASK);
           flags = zeroSign(res) | carryIf(((a >> ((b - 1) & SHIFT_MASK)) & 1) != 0))
  VM_FORM_RV(sarRV, res = uint32_t(shiftRightArithmetic(int32_t(a), b & SHIFT_MASK));
           flags = zeroSign(res) | carryIf((shiftRightArithmetic(int32_t(a), (b - 1) & SHIFT_MASK) & 1) != 0))
  VM_FORM_RV(mulRV, res = a * b)
  VM_FORM_RM(mulRM, res = a * b)

movMM : {
  ++used;
  const uint32_t w = s->width;
  storeWidth(VM_CELL_A(), loadWidth(VM_CELL_B(), w), w);
  VM_NEXT();
}
incR : {
  ++used;
  const uint32_t w = s->width;
  const uint32_t res = (r[s->ra] + 1) & w;
  flags = zeroSign(res);
  r[s->ra] = (r[s->ra] & ~w) | res;
  VM_NEXT();
}
incM : {
  ++used;
  const uint32_t w = s->width;
  uint8_t* const cell = VM_CELL_A();
  const uint32_t res = (loadWidth(cell, w) + 1) & w;
  flags = zeroSign(res);
  storeWidth(cell, res, w);
  VM_NEXT();
}
decR : {
  ++used;
  const uint32_t w = s->width;
  const uint32_t res = (r[s->ra] & w) - 1;
  flags = zeroSign(res);
  r[s->ra] = (r[s->ra] & ~w) | (res & w);
  VM_NEXT();
}
decM : {
  ++used;
  const uint32_t w = s->width;
  uint8_t* const cell = VM_CELL_A();
  const uint32_t res = loadWidth(cell, w) - 1;
  flags = zeroSign(res);
  storeWidth(cell, res, w);
  VM_NEXT();
}
negR : {
  ++used;
  const uint32_t w = s->width;
  const uint32_t res = 0 - (r[s->ra] & w);
  flags = res == 0 ? VM_FLAG_ZERO : VM_FLAG_CARRY | (res & VM_FLAG_SIGN);
  r[s->ra] = (r[s->ra] & ~w) | (res & w);
  VM_NEXT();
}
movzxRM : {
  ++used;
  r[s->ra] = *VM_CELL_B();
  VM_NEXT();
}
movsxRM : {
  ++used;
  r[s->ra] = uint32_t(int32_t(int8_t(*VM_CELL_B())));
  VM_NEXT();
}
push : {
  ++used;
  const uint32_t value = r[s->rb] + s->db;
  r[VM_SP] -= WORD_BYTES;
  vmStore(vm, r[VM_SP], value);
  VM_NEXT();
}
pop : {
  ++used;
  const uint32_t value = vmLoad(vm, r[VM_SP]);
  r[VM_SP] += WORD_BYTES;
  r[s->ra] = value;
  VM_NEXT();
}
nop : {
  ++used;
  VM_NEXT();
}
generic : {
  ++used;
  vm->flags = flags;
  runCommand(vm, commands[s - steps]);
  flags = vm->flags;
  VM_NEXT();
}
jump : {
  ++used;
  if (((flags & s->db) != 0) == (s->invert != 0)) VM_NEXT();
  target = s->da;
  VM_TRANSFER();
}
jumpOperand : {
  ++used;
  if (((flags & s->db) != 0) == (s->invert != 0)) VM_NEXT();
  target = readOperand(vm, commands[s - steps].a, false);
  VM_TRANSFER();
}
call : {
  ++used;
  push(vm, uint32_t(s - steps) + 1);
  target = s->da;
  VM_TRANSFER();
}
callOperand : {
  ++used;
  push(vm, uint32_t(s - steps) + 1);
  target = readOperand(vm, commands[s - steps].a, false);
  VM_TRANSFER();
}
ret : {
  ++used;
  if (r[VM_SP] >= VM_STACK_TOP) goto end;
  target = pop(vm);
  VM_TRANSFER();
}
fail:
  finished = false;
end:
  vm->flags = flags;
  vm->stepsUsed = used;
  return finished;

#undef VM_DISPATCH
#undef VM_NEXT
#undef VM_TRANSFER
#undef VM_CELL_A
#undef VM_CELL_B
#undef VM_VALUE_B
#undef VM_FORM_R
#undef VM_FORM_MV
#undef VM_FORM_RV
#undef VM_FORM_RM
#undef VM_FORMS
}

bool vmExecute(FilterVm* vm, const VmCommand* commands, uint32_t count) {
  GrowArray<VmStep> steps;
  arrayInit(&steps);
  vmTranslate(commands, count, &steps);
  const bool finished = vmRun(vm, steps.data, commands, count);
  arrayClear(&steps);
  return finished;
}
