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

// What a write leaves in a register or an immediate: the value, or in byte mode its low
// byte alone, the upper 24 bits staying.
uint32_t mergeWidth(uint32_t cell, uint32_t value, bool byteMode) {
  return byteMode ? (cell & ~BYTE_MASK) | (value & BYTE_MASK) : value;
}

// A byte-mode write changes one byte, of memory, a register or an immediate alike. An
// immediate names its own value field, so a write to it changes the command: the command
// reads the new value when it runs again, later in this run and in every later run of the
// program, which all runs of the filter share. Streams may rely on that, so such a write is
// kept although it makes a run depend on the runs before it. Immediates come last, as
// writes to them are rare; inline, as without the hint the compiler makes a call of every
// result the generic handler writes.
inline void writeOperand(FilterVm* vm, VmOperand* op, bool byteMode, uint32_t value) {
  if (op->kind == VM_OPERAND_REGISTER) {
    vm->r[op->reg] = mergeWidth(vm->r[op->reg], value, byteMode);
  } else if (op->kind == VM_OPERAND_MEMORY || op->kind == VM_OPERAND_ABSOLUTE) {
    uint8_t* const cell = vm->memory + operandAddress(vm, *op);
    if (byteMode) {
      cell[0] = uint8_t(value);
    } else {
      storeLe32(cell, value);
    }
  } else if (op->kind == VM_OPERAND_IMMEDIATE) {
    op->value = mergeWidth(op->value, value, byteMode);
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
bool computeArithmetic(FilterVm* vm, VmCommand* c) {
  const bool byteMode = c->byteMode;
  const uint32_t a = readOperand(vm, c->a, byteMode);
  const uint32_t b = readOperand(vm, c->b, byteMode);
  const uint32_t mask = widthMask(byteMode);
  const uint32_t carryIn = vm->flags & VM_FLAG_CARRY;
  uint32_t r = 0;
  switch (c->opcode) {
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
  writeOperand(vm, &c->a, byteMode, r);
  return true;
}

// The commands that move data or set flags without a computed result; false for others.
bool moveData(FilterVm* vm, VmCommand* c) {
  const bool byteMode = c->byteMode;
  switch (c->opcode) {
    case VM_MOV: writeOperand(vm, &c->a, byteMode, readOperand(vm, c->b, byteMode)); return true;
    case VM_CMP: {
      const uint32_t a = readOperand(vm, c->a, byteMode);
      vm->flags = subtractFlags(a, a - readOperand(vm, c->b, byteMode));
      return true;
    }
    case VM_TEST:
      vm->flags = zeroSign(readOperand(vm, c->a, byteMode) & readOperand(vm, c->b, byteMode));
      return true;
    case VM_MOVZX: writeOperand(vm, &c->a, false, readOperand(vm, c->b, true)); return true;
    case VM_MOVSX:
      writeOperand(vm, &c->a, false, uint32_t(int32_t(int8_t(readOperand(vm, c->b, true)))));
      return true;
    case VM_XCHG: {
      const uint32_t a = readOperand(vm, c->a, byteMode);
      writeOperand(vm, &c->a, byteMode, readOperand(vm, c->b, byteMode));
      writeOperand(vm, &c->b, byteMode, a);
      return true;
    }
    case VM_PUSH: push(vm, readOperand(vm, c->a, false)); return true;
    case VM_POP: writeOperand(vm, &c->a, false, pop(vm)); return true;
    case VM_PUSHA: pushAll(vm); return true;
    case VM_POPA: popAll(vm); return true;
    case VM_PUSHF: push(vm, vm->flags); return true;
    case VM_POPF: vm->flags = pop(vm); return true;
    case VM_NOP: return true;
    case VM_STANDARD: runBuiltin(vm, c->a.value); return true;
    default: return false;
  }
}

// Any command other than a control transfer, the slow way round: kinds decided per access.
void runCommand(FilterVm* vm, VmCommand* c) {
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

// The handlers a step can have. The commands that programs use in their loops have one
// handler per form of their operands that they occur in (the first operand a register or
// memory, the second a value, register or immediate, or memory; a missing second operand
// reads as the value 0); every other command, and every other form, takes the generic
// handler, which decides the operands' kinds as it goes.
enum StepHandler : uint8_t {
  STEP_END, STEP_GENERIC, STEP_JUMP, STEP_JUMP_OPERAND, STEP_CALL, STEP_CALL_OPERAND, STEP_RET, STEP_PUSH,
  STEP_POP_R,
  // jns over a neg of a 32-bit register, the absolute value of the result before it, run as
  // one handler without a branch on the sign; the neg keeps its own step, for jumps to it.
  STEP_ABSOLUTE,
  // mov t, x; sub (or add) t, y; then that absolute value added to memory: add [m], t. One
  // handler runs the five commands (four when the neg is jumped over) of an error sum.
  STEP_DISTANCE_SUB, STEP_DISTANCE_ADD,
  // add r, x; cmp r, y; a jump: a pointer moved and tested against its end, as one handler
  // (the add's flags are never seen), for each way x and y are read: value or memory.
  STEP_ADD_CMP_VV, STEP_ADD_CMP_VM, STEP_ADD_CMP_MV, STEP_ADD_CMP_MM,
  STEP_MOV_RV, STEP_MOV_RM, STEP_MOV_MV, STEP_MOV_MM,
  STEP_ADD_RV, STEP_ADD_RM, STEP_ADD_MV,
  STEP_SUB_RV, STEP_SUB_RM,
  STEP_CMP_RV, STEP_CMP_RM,
  STEP_AND_RV,
  STEP_TEST_RV, STEP_TEST_MV,
  STEP_INC_R, STEP_INC_M,
  STEP_DEC_R, STEP_NEG_R, STEP_SHL_RV, STEP_SAR_RV, STEP_MUL_RM,
  STEP_MOVZX_RM, STEP_MOVZX_MM, STEP_MOVSX_RV, STEP_MOVSX_RM, STEP_MOVSX_MV,
  // A comparison followed by a jump to an immediate target: the comparison's handler goes
  // on to the jump's without a dispatch. The jump keeps its own step, for jumps to it.
  STEP_CMP_RV_JUMP, STEP_CMP_RM_JUMP, STEP_TEST_RV_JUMP,
  // The same handlers again (from STEP_MOV_RV on), for 32-bit operands alone.
  STEP_WORD_HANDLERS,
  STEP_HANDLER_COUNT = STEP_WORD_HANDLERS + (STEP_WORD_HANDLERS - STEP_MOV_RV)
};

const uint32_t WORD_MASK = 0xFFFFFFFF;

// Builds optimised for size (the module) leave the handlers of the forms out: the commands
// that would take them run through the generic handler, which tests compare with them.
#if defined(__OPTIMIZE_SIZE__)
#define VM_FORM_HANDLERS 0
#else
#define VM_FORM_HANDLERS 1
#endif

// Operand forms, and the bit of each in a command's set of handled forms.
enum OperandForm : uint8_t { FORM_RV, FORM_RM, FORM_MV, FORM_MM, FORM_OTHER };
const uint8_t RV = 1 << FORM_RV, RM = 1 << FORM_RM, MV = 1 << FORM_MV, MM = 1 << FORM_MM;

// Per opcode: the handler of its first handled form, and the forms it has handlers for, in
// the order above.
struct FormHandlers {
  uint8_t first;
  uint8_t forms;
};

const FormHandlers FORM_HANDLERS[VM_OPCODE_COUNT] = {
    {STEP_MOV_RV, RV | RM | MV | MM}, {STEP_CMP_RV, RV | RM}, {STEP_ADD_RV, RV | RM | MV}, {STEP_SUB_RV, RV | RM},
    {}, {}, {STEP_INC_R, RV | MV}, {STEP_DEC_R, RV},  // jz jnz inc dec
    {}, {}, {STEP_AND_RV, RV}, {},  // jmp xor and or
    {STEP_TEST_RV, RV | MV}, {}, {}, {}, {}, {}, {}, {},  // test, the jumps, push
    {STEP_POP_R, RV}, {}, {}, {},  // pop call ret not
    {STEP_SHL_RV, RV}, {}, {STEP_SAR_RV, RV}, {STEP_NEG_R, RV},  // shl shr sar neg
    {}, {}, {}, {},  // pusha popa pushf popf
    {STEP_MOVZX_RM, RM | MM}, {STEP_MOVSX_RV, RV | RM | MV}, {}, {STEP_MUL_RM, RM},  // movzx movsx xchg mul
    {}, {}, {}, {}, {},  // div adc sbb nop standard
};

// The flags each jump tests, and whether it jumps when they are all clear (jmp tests none
// and always jumps), from jz on; 0xFF marks the opcodes between them that are no jumps.
const uint32_t NO_JUMP = 0xFF;
const uint32_t CZ = VM_FLAG_CARRY | VM_FLAG_ZERO;
const uint32_t JUMP_TESTS[] = {VM_FLAG_ZERO, VM_FLAG_ZERO, NO_JUMP, NO_JUMP, 0, NO_JUMP, NO_JUMP, NO_JUMP,
                               NO_JUMP, VM_FLAG_SIGN, VM_FLAG_SIGN, VM_FLAG_CARRY, CZ, CZ, VM_FLAG_CARRY};
const bool JUMP_WHEN_CLEAR[] = {false, true, false, false, true, false, false, false,
                                false, false, true, false, false, true, true};

bool isMemory(const VmOperand& op) { return op.kind == VM_OPERAND_MEMORY || op.kind == VM_OPERAND_ABSOLUTE; }

OperandForm formOf(const VmCommand& c) {
  const bool aRegister = c.a.kind == VM_OPERAND_REGISTER;
  if (!aRegister && !isMemory(c.a)) return FORM_OTHER;
  return OperandForm((aRegister ? FORM_RV : FORM_MV) + (isMemory(c.b) ? 1 : 0));
}

// A command that writes an immediate (its first operand, or the second of xchg) always gets
// the generic handler, which writes the command's own operand; the other handlers read
// immediates from the step, where translation copied them. No form has an immediate first
// operand, xchg has no form handlers, and jumps, call and push only read theirs.
StepHandler handlerOf(const VmCommand& c, bool formHandlers) {
  if (c.opcode >= VM_OPCODE_COUNT) return STEP_GENERIC;
  const bool immediate = c.a.kind == VM_OPERAND_IMMEDIATE;
  if (c.opcode >= VM_JZ && c.opcode <= VM_JAE && JUMP_TESTS[c.opcode - VM_JZ] != NO_JUMP) {
    return immediate ? STEP_JUMP : STEP_JUMP_OPERAND;
  }
  if (c.opcode == VM_CALL) return immediate ? STEP_CALL : STEP_CALL_OPERAND;
  if (c.opcode == VM_RET) return STEP_RET;
  if (c.opcode == VM_PUSH && !isMemory(c.a)) return STEP_PUSH;
  if (!formHandlers || !VM_FORM_HANDLERS) return STEP_GENERIC;
  const FormHandlers h = FORM_HANDLERS[c.opcode];
  const OperandForm form = formOf(c);
  if (form == FORM_OTHER || (h.forms & (1 << form)) == 0) return STEP_GENERIC;
  uint32_t handler = h.first;
  for (uint32_t f = 0; f < form; ++f) handler += (h.forms >> f) & 1;
  return StepHandler(handler);
}

// The operand as a register plus a constant: its value for registers and immediates (and
// 0 when there is none), its address before masking for memory.
void splitOperand(const VmOperand& op, uint8_t* reg, uint32_t* constant) {
  const bool hasRegister = op.kind == VM_OPERAND_REGISTER || op.kind == VM_OPERAND_MEMORY;
  *reg = hasRegister ? op.reg : uint8_t(VM_ZERO_REGISTER);
  *constant = op.kind == VM_OPERAND_REGISTER || op.kind == VM_OPERAND_NONE ? 0 : op.value;
}

VmStep translateCommand(const VmCommand& c, uint32_t count, bool formHandlers) {
  VmStep s;
  s.handler = handlerOf(c, formHandlers);
  s.invert = 0;
  s.width = widthMask(c.byteMode);
  splitOperand(c.a, &s.ra, &s.da);
  splitOperand(c.b, &s.rb, &s.db);
  if (s.handler == STEP_JUMP || s.handler == STEP_JUMP_OPERAND) {
    s.db = JUMP_TESTS[c.opcode - VM_JZ];
    s.invert = JUMP_WHEN_CLEAR[c.opcode - VM_JZ];
  }
  if (s.handler == STEP_JUMP || s.handler == STEP_CALL) s.da = c.a.value < count ? c.a.value : count;
  return s;
}

inline uint32_t signBitOf(uint32_t width) { return (width >> 1) + 1; }

inline uint32_t loadWidth(const uint8_t* cell, uint32_t width) { return loadLe32(cell) & width; }

inline void storeWidth(uint8_t* cell, uint32_t value, uint32_t width) {
  if (width == BYTE_MASK) {
    cell[0] = uint8_t(value);
  } else {
    storeLe32(cell, value);
  }
}

// Steps that run together with the ones after them; each keeps its own index, so jumps to
// the later ones still run them alone.
void fuseSteps(const VmCommand* commands, uint32_t count, VmStep* steps) {
  for (uint32_t i = 0; i + 1 < count; ++i) {
    uint8_t* const handler = &steps[i].handler;
    if (steps[i + 1].handler != STEP_JUMP) continue;
    if (*handler == STEP_CMP_RV) *handler = STEP_CMP_RV_JUMP;
    if (*handler == STEP_CMP_RM) *handler = STEP_CMP_RM_JUMP;
    if (*handler == STEP_TEST_RV) *handler = STEP_TEST_RV_JUMP;
  }
  for (uint32_t i = 0; i + 1 < count; ++i) {
    const VmStep& over = steps[i + 1];
    VmStep* const jump = &steps[i];
    if (jump->handler == STEP_JUMP && commands[i].opcode == VM_JNS && jump->da == i + 2 &&
        over.handler == STEP_NEG_R && over.width == WORD_MASK) {
      jump->handler = STEP_ABSOLUTE;
    }
  }
  for (uint32_t i = 0; i + 4 < count; ++i) {
    VmStep* const move = &steps[i];
    const VmStep& op = move[1];
    const VmStep& add = move[4];
    if (move->handler != STEP_MOV_RV || move->width != WORD_MASK || move[2].handler != STEP_ABSOLUTE) continue;
    if ((op.handler != STEP_SUB_RV && op.handler != STEP_ADD_RV) || op.width != WORD_MASK) continue;
    if (op.ra != move->ra || move[3].ra != move->ra) continue;
    if (add.handler != STEP_ADD_MV || add.width != WORD_MASK || add.rb != move->ra || add.db != 0) continue;
    move->handler = op.handler == STEP_SUB_RV ? STEP_DISTANCE_SUB : STEP_DISTANCE_ADD;
  }
  for (uint32_t i = 0; i + 2 < count; ++i) {
    VmStep* const add = &steps[i];
    const VmStep& cmp = add[1];
    if ((add->handler != STEP_ADD_RV && add->handler != STEP_ADD_RM) || add->width != WORD_MASK) continue;
    if ((cmp.handler != STEP_CMP_RV_JUMP && cmp.handler != STEP_CMP_RM_JUMP) || cmp.width != WORD_MASK) continue;
    if (cmp.ra != add->ra) continue;
    add->handler = uint8_t(STEP_ADD_CMP_VV + 2 * (add->handler - STEP_ADD_RV) + (cmp.handler - STEP_CMP_RV_JUMP));
  }
}

}  // namespace

void vmTranslate(const VmCommand* commands, uint32_t count, GrowArray<VmStep>* steps, bool formHandlers) {
  arrayResize(steps, count + 1);
  for (uint32_t i = 0; i < count; ++i) steps->data[i] = translateCommand(commands[i], count, formHandlers);
  VmStep end = {};
  end.handler = STEP_END;
  steps->data[count] = end;
  if (!formHandlers || !VM_FORM_HANDLERS) return;
  fuseSteps(commands, count, steps->data);
  for (uint32_t i = 0; i < count; ++i) {
    VmStep* const step = &steps->data[i];
    if (step->handler >= STEP_MOV_RV && step->width == WORD_MASK) step->handler += STEP_WORD_HANDLERS - STEP_MOV_RV;
  }
}

// The interpreter, threaded: each handler ends by going to the next step's handler. State:
// s is the step to run (its index is the command's), r the registers (the zero register
// after them), mem the memory, flags the machine's flags (written back around the generic
// handler and at the end). Every command counts one step; the steps of a straight run are
// counted when it ends, as s - block + 1 where block is the step the run began at. A
// control transfer (a jump taken, call, ret with a return address) counts and then tests
// the budget: once it is used up the run fails, so a loop of any shape stops after
// stepBudget steps. Straight-line commands never fail, as a program's length bounds them.
// A transfer to an index at or past count reaches the end step, which ends the run.
//
// Two-operand handlers read both operands at the command's width (a 32-bit load masked to a
// byte is safe at any masked address thanks to the slack), compute, and write the result at
// that width: into a register's low byte alone in byte mode.
bool vmRun(FilterVm* vm, const VmStep* steps, VmCommand* commands, uint32_t count) {
// The handlers of the operand forms, in the order of their steps: name, first operand (a
// register or memory), how the second is read, the body, where the handler goes on. BODY
// computes res (preset to a) and the flags from a and b at the width w.
#define VM_FORMED_HANDLERS(X)                                  \
  X(movRV, R, VM_FROM_VALUE, res = b, next)                   \
  X(movRM, R, VM_FROM_MEMORY, res = b, next)                  \
  X(movMV, M, VM_FROM_VALUE, res = b, next)                   \
  X(movMM, M, VM_FROM_MEMORY, res = b, next)                  \
  X(addRV, R, VM_FROM_VALUE, VM_ADD_BODY, next)               \
  X(addRM, R, VM_FROM_MEMORY, VM_ADD_BODY, next)              \
  X(addMV, M, VM_FROM_VALUE, VM_ADD_BODY, next)               \
  X(subRV, R, VM_FROM_VALUE, VM_SUB_BODY, next)               \
  X(subRM, R, VM_FROM_MEMORY, VM_SUB_BODY, next)              \
  X(cmpRV, R, VM_FROM_VALUE, VM_CMP_BODY, next)               \
  X(cmpRM, R, VM_FROM_MEMORY, VM_CMP_BODY, next)              \
  X(andRV, R, VM_FROM_VALUE, VM_AND_BODY, next)               \
  X(testRV, R, VM_FROM_VALUE, VM_TEST_BODY, next)             \
  X(testMV, M, VM_FROM_VALUE, VM_TEST_BODY, next)             \
  X(incR, R, VM_FROM_VALUE, VM_INC_BODY, next)                \
  X(incM, M, VM_FROM_VALUE, VM_INC_BODY, next)                \
  X(decR, R, VM_FROM_VALUE, VM_DEC_BODY, next)                \
  X(negR, R, VM_FROM_VALUE, VM_NEG_BODY, next)                \
  X(shlRV, R, VM_FROM_VALUE, VM_SHL_BODY, next)               \
  X(sarRV, R, VM_FROM_VALUE, VM_SAR_BODY, next)               \
  X(mulRM, R, VM_FROM_MEMORY, res = a * b, next)              \
  X(movzxRM, R, VM_BYTE_FROM_MEMORY, res = b, next)           \
  X(movzxMM, M, VM_BYTE_FROM_MEMORY, res = b, next)           \
  X(movsxRV, R, VM_BYTE_FROM_VALUE, VM_MOVSX_BODY, next)      \
  X(movsxRM, R, VM_BYTE_FROM_MEMORY, VM_MOVSX_BODY, next)     \
  X(movsxMV, M, VM_BYTE_FROM_VALUE, VM_MOVSX_BODY, next)      \
  X(cmpRVJump, R, VM_FROM_VALUE, VM_CMP_BODY, nextJump)       \
  X(cmpRMJump, R, VM_FROM_MEMORY, VM_CMP_BODY, nextJump)      \
  X(testRVJump, R, VM_FROM_VALUE, VM_TEST_BODY, nextJump)
// Builds for speed keep the handlers' addresses. Builds for size keep their distances from
// the first handler: a table of addresses needs a relocation entry per handler in a
// relocatable image, the distances none.
#if VM_FORM_HANDLERS
#define VM_ENTRY(LABEL) &&LABEL
#define VM_FORMED(LABEL) VM_ENTRY(LABEL),
  typedef const void* HandlerEntry;
#define VM_DISPATCH(INDEX) goto* HANDLERS[INDEX]
#else
#define VM_ENTRY(LABEL) \
  static_cast<int32_t>(reinterpret_cast<const char*>(&&LABEL) - reinterpret_cast<const char*>(&&end))
#define VM_FORMED(LABEL) VM_ENTRY(generic),
  typedef int32_t HandlerEntry;
#define VM_DISPATCH(INDEX) goto* (reinterpret_cast<const char*>(&&end) + HANDLERS[INDEX])
#endif
#define VM_ANY_WIDTH_ENTRY(NAME, A, READ_B, BODY, THEN) VM_FORMED(NAME)
#define VM_WORD_ENTRY(NAME, A, READ_B, BODY, THEN) VM_FORMED(NAME##Word)
  static const HandlerEntry HANDLERS[] = {
      VM_ENTRY(end), VM_ENTRY(generic), VM_ENTRY(jump), VM_ENTRY(jumpOperand), VM_ENTRY(call),
      VM_ENTRY(callOperand), VM_ENTRY(ret), VM_ENTRY(push), VM_ENTRY(popR), VM_FORMED(absolute)
      VM_FORMED(distanceSub) VM_FORMED(distanceAdd)
      VM_FORMED(addCmpVV) VM_FORMED(addCmpVM) VM_FORMED(addCmpMV) VM_FORMED(addCmpMM)
      VM_FORMED_HANDLERS(VM_ANY_WIDTH_ENTRY)
      VM_FORMED_HANDLERS(VM_WORD_ENTRY)
  };
  static_assert(sizeof HANDLERS / sizeof HANDLERS[0] == STEP_HANDLER_COUNT, "a label for every handler");
#undef VM_ENTRY
#undef VM_FORMED
#undef VM_ANY_WIDTH_ENTRY
#undef VM_WORD_ENTRY
  uint32_t* const r = vm->r;
#if VM_FORM_HANDLERS
  uint8_t* const mem = vm->memory;
#endif
  const uint32_t budget = vm->stepBudget;
  uint32_t used = 0;
  uint32_t flags = vm->flags;
  uint32_t target = 0;
  const VmStep* s = steps;
  const VmStep* block = steps;
  r[VM_ZERO_REGISTER] = 0;

#define VM_CELL_A() (mem + ((r[s->ra] + s->da) & VM_MEMORY_MASK))
#define VM_CELL_B() (mem + ((r[s->rb] + s->db) & VM_MEMORY_MASK))
#define VM_VALUE_B() ((r[s->rb] + s->db) & w)
// A handler of the list: at the step's width (any) or at 32 bits (Word), where the masks
// fold away.
#define VM_HANDLER_R(LABEL, WIDTH, READ_B, BODY, THEN) \
  LABEL : {                                           \
    const uint32_t w = WIDTH;                         \
    uint32_t* const cell = &r[s->ra];                 \
    const uint32_t a = *cell & w, b = READ_B;         \
    uint32_t res = a;                                 \
    static_cast<void>(b);                             \
    BODY;                                             \
    *cell = (*cell & ~w) | (res & w);                 \
    goto THEN;                                        \
  }
#define VM_HANDLER_M(LABEL, WIDTH, READ_B, BODY, THEN) \
  LABEL : {                                           \
    const uint32_t w = WIDTH;                         \
    uint8_t* const cell = VM_CELL_A();                \
    const uint32_t a = loadWidth(cell, w), b = READ_B; \
    uint32_t res = a;                                 \
    static_cast<void>(b);                             \
    BODY;                                             \
    storeWidth(cell, res, w);                         \
    goto THEN;                                        \
  }
#define VM_ANY_WIDTH_HANDLER(NAME, A, READ_B, BODY, THEN) VM_HANDLER_##A(NAME, s->width, READ_B, BODY, THEN)
#define VM_WORD_HANDLER(NAME, A, READ_B, BODY, THEN) VM_HANDLER_##A(NAME##Word, WORD_MASK, READ_B, BODY, THEN)
#define VM_FROM_VALUE VM_VALUE_B()
#define VM_FROM_MEMORY loadWidth(VM_CELL_B(), w)
// movzx and movsx: a byte, whatever the width (which is 32 bits).
#define VM_BYTE_FROM_VALUE ((r[s->rb] + s->db) & BYTE_MASK)
#define VM_BYTE_FROM_MEMORY (*VM_CELL_B())
#define VM_MOVSX_BODY res = uint32_t(int32_t(int8_t(b)))
#define VM_ADD_BODY \
  res = (a + b) & w; \
  flags = carryIf(res < a) | (res == 0 ? VM_FLAG_ZERO : (res & signBitOf(w)) != 0 ? VM_FLAG_SIGN : 0)
#define VM_SUB_BODY res = a - b; flags = subtractFlags(a, res)
#define VM_CMP_BODY flags = subtractFlags(a, a - b)
#define VM_AND_BODY res = a & b; flags = zeroSign(res)
#define VM_TEST_BODY flags = zeroSign(a & b)
#define VM_INC_BODY res = (a + 1) & w; flags = zeroSign(res)
#define VM_DEC_BODY res = a - 1; flags = zeroSign(res)
#define VM_NEG_BODY res = 0 - a; flags = res == 0 ? VM_FLAG_ZERO : VM_FLAG_CARRY | (res & VM_FLAG_SIGN)
#define VM_SHL_BODY \
  res = a << (b & SHIFT_MASK); \
  flags = zeroSign(res) | carryIf(((a << ((b - 1) & SHIFT_MASK)) & VM_FLAG_SIGN) != 0)
#define VM_SAR_BODY \
  res = uint32_t(shiftRightArithmetic(int32_t(a), b & SHIFT_MASK)); \
  flags = zeroSign(res) | carryIf((shiftRightArithmetic(int32_t(a), (b - 1) & SHIFT_MASK) & 1) != 0)

  goto dispatch;

#if VM_FORM_HANDLERS
  VM_FORMED_HANDLERS(VM_ANY_WIDTH_HANDLER)
  VM_FORMED_HANDLERS(VM_WORD_HANDLER)

nextJump:
  ++s;
  goto jump;
// The jump taken counts its step and tests the budget as the jump handler does; falling
// through, both commands count when the straight run ends. Masks choose between the two.
absolute : {
  const uint32_t through = 0 - ((flags & VM_FLAG_SIGN) >> 31);  // all ones when the neg runs
  uint32_t* const cell = &r[s[1].ra];
  const uint32_t value = *cell, negated = 0 - value;
  const uint32_t negatedFlags = negated == 0 ? VM_FLAG_ZERO : VM_FLAG_CARRY | (negated & VM_FLAG_SIGN);
  *cell = (negated & through) | (value & ~through);
  flags = (negatedFlags & through) | (flags & ~through);
  used += (uint32_t(s - block) + 1) & ~through;
  s += 2;
  block = through != 0 ? block : s;
  if ((used >= budget) & (through == 0)) goto fail;
  goto dispatch;
}
// The same after a mov and a subtraction or addition, with the add to memory after it; a
// run that fails at the jump leaves the difference and its flags, as the commands would.
#define VM_DISTANCE_HANDLER(LABEL, DIFFERENCE, DIFFERENCE_FLAGS)           \
  LABEL : {                                                                \
    uint32_t* const t = &r[s->ra];                                         \
    const uint32_t x = r[s->rb] + s->db;                                   \
    *t = x;                                                                \
    const uint32_t y = r[s[1].rb] + s[1].db;                               \
    const uint32_t difference = DIFFERENCE;                                \
    const uint32_t differenceFlags = DIFFERENCE_FLAGS;                     \
    const uint32_t through = 0 - (differenceFlags >> 31);                  \
    used += (uint32_t(s - block) + 3) & ~through;                          \
    if ((used >= budget) & (through == 0)) {                               \
      *t = difference;                                                     \
      flags = differenceFlags;                                             \
      goto fail;                                                           \
    }                                                                      \
    block = through != 0 ? block : s + 4;                                  \
    *t = ((0 - difference) & through) | (difference & ~through);           \
    uint8_t* const cell = mem + ((r[s[4].ra] + s[4].da) & VM_MEMORY_MASK); \
    const uint32_t before = loadLe32(cell), sum = before + *t;             \
    flags = addFlags(before, sum, false);                                  \
    storeLe32(cell, sum);                                                  \
    s += 5;                                                                \
    goto dispatch;                                                         \
  }
  VM_DISTANCE_HANDLER(distanceSub, x - y, subtractFlags(x, difference))
  VM_DISTANCE_HANDLER(distanceAdd, x + y, addFlags(x, difference, false))
#undef VM_DISTANCE_HANDLER
// The sum is written before the comparison reads its operand, which may be addressed by it.
#define VM_STEP_VALUE(STEP) (r[(STEP).rb] + (STEP).db)
#define VM_STEP_MEMORY(STEP) loadLe32(mem + ((r[(STEP).rb] + (STEP).db) & VM_MEMORY_MASK))
#define VM_ADD_CMP_HANDLER(LABEL, READ_X, READ_Y) \
  LABEL : {                                        \
    uint32_t* const cell = &r[s->ra];              \
    const uint32_t a = *cell + READ_X(s[0]);       \
    *cell = a;                                     \
    flags = subtractFlags(a, a - READ_Y(s[1]));    \
    s += 2;                                        \
    goto jump;                                     \
  }
  VM_ADD_CMP_HANDLER(addCmpVV, VM_STEP_VALUE, VM_STEP_VALUE)
  VM_ADD_CMP_HANDLER(addCmpVM, VM_STEP_VALUE, VM_STEP_MEMORY)
  VM_ADD_CMP_HANDLER(addCmpMV, VM_STEP_MEMORY, VM_STEP_VALUE)
  VM_ADD_CMP_HANDLER(addCmpMM, VM_STEP_MEMORY, VM_STEP_MEMORY)
#undef VM_ADD_CMP_HANDLER
#undef VM_STEP_VALUE
#undef VM_STEP_MEMORY
#endif
push:
  push(vm, r[s->ra] + s->da);
  goto next;
popR:
  target = pop(vm);
  r[s->ra] = target;
  goto next;
generic:
  vm->flags = flags;
  runCommand(vm, &commands[s - steps]);
  flags = vm->flags;
next:
  ++s;
dispatch:
  VM_DISPATCH(s->handler);

jump:
  if (((flags & s->db) != 0) == (s->invert != 0)) goto next;
  used += uint32_t(s - block) + 1;
  if (used >= budget) goto fail;
  s = steps + s->da;  // inside the program or the end step
  block = s;
  goto dispatch;
jumpOperand:
  if (((flags & s->db) != 0) == (s->invert != 0)) goto next;
  target = readOperand(vm, commands[s - steps].a, false);
  goto transfer;
call:
  push(vm, uint32_t(s - steps) + 1);
  used += uint32_t(s - block) + 1;
  if (used >= budget) goto fail;
  s = steps + s->da;  // inside the program or the end step
  block = s;
  goto dispatch;
callOperand:
  push(vm, uint32_t(s - steps) + 1);
  target = readOperand(vm, commands[s - steps].a, false);
  goto transfer;
ret:
  if (r[VM_SP] >= VM_STACK_TOP) {
    ++s;  // counts the ret
    goto end;
  }
  target = pop(vm);
transfer:
  used += uint32_t(s - block) + 1;
  if (used >= budget) goto fail;
  s = steps + (target < count ? target : count);
  block = s;
  goto dispatch;
end:
  vm->flags = flags;
  vm->stepsUsed = used + uint32_t(s - block);
  return true;
fail:
  vm->flags = flags;
  vm->stepsUsed = used;
  return false;

#undef VM_CELL_A
#undef VM_CELL_B
#undef VM_VALUE_B
#undef VM_FORMED_HANDLERS
#undef VM_DISPATCH
#undef VM_HANDLER_R
#undef VM_HANDLER_M
#undef VM_ANY_WIDTH_HANDLER
#undef VM_WORD_HANDLER
#undef VM_FROM_VALUE
#undef VM_FROM_MEMORY
#undef VM_BYTE_FROM_VALUE
#undef VM_BYTE_FROM_MEMORY
#undef VM_MOVSX_BODY
#undef VM_ADD_BODY
#undef VM_SUB_BODY
#undef VM_CMP_BODY
#undef VM_AND_BODY
#undef VM_TEST_BODY
#undef VM_INC_BODY
#undef VM_DEC_BODY
#undef VM_NEG_BODY
#undef VM_SHL_BODY
#undef VM_SAR_BODY
}

bool vmExecute(FilterVm* vm, VmCommand* commands, uint32_t count, bool formHandlers) {
  GrowArray<VmStep> steps;
  arrayInit(&steps);
  vmTranslate(commands, count, &steps, formHandlers);
  const bool finished = vmRun(vm, steps.data, commands, count);
  arrayClear(&steps);
  return finished;
}
