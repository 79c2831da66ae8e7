// The bytecode decoder. Code starts with a check byte (the XOR of all other bytes), then a
// bit announcing static data, then commands: an opcode of 4 bits (0-7) or 6 bits (8-39),
// a byte-mode bit for the opcodes that have one, and up to two operands.
#include "unpack/filter_program.h"

#include "unpack/filter_bit_reader.h"
#include "unpack/filter_builtins.h"

namespace {

// Opcode properties: operand count in the low two bits, then whether a byte-mode bit
// follows the opcode, whether it jumps, whether it calls or returns.
const uint8_t OPERANDS_MASK = 3;
const uint8_t HAS_BYTE_MODE = 4;
const uint8_t JUMPS = 8;
const uint8_t CALLS = 16;

const uint8_t OPCODE_PROPERTIES[VM_OPCODE_COUNT] = {
    2 | HAS_BYTE_MODE, 2 | HAS_BYTE_MODE, 2 | HAS_BYTE_MODE, 2 | HAS_BYTE_MODE,  // mov cmp add sub
    1 | JUMPS, 1 | JUMPS, 1 | HAS_BYTE_MODE, 1 | HAS_BYTE_MODE,  // jz jnz inc dec
    1 | JUMPS, 2 | HAS_BYTE_MODE, 2 | HAS_BYTE_MODE, 2 | HAS_BYTE_MODE,  // jmp xor and or
    2 | HAS_BYTE_MODE, 1 | JUMPS, 1 | JUMPS, 1 | JUMPS,  // test js jns jb
    1 | JUMPS, 1 | JUMPS, 1 | JUMPS, 1,  // jbe ja jae push
    1, 1 | CALLS, 0 | CALLS, 1 | HAS_BYTE_MODE,  // pop call ret not
    2 | HAS_BYTE_MODE, 2 | HAS_BYTE_MODE, 2 | HAS_BYTE_MODE, 1 | HAS_BYTE_MODE,  // shl shr sar neg
    0, 0, 0, 0,  // pusha popa pushf popf
    2, 2, 2 | HAS_BYTE_MODE, 2 | HAS_BYTE_MODE,  // movzx movsx xchg mul
    2 | HAS_BYTE_MODE, 2 | HAS_BYTE_MODE, 2 | HAS_BYTE_MODE, 0,  // div adc sbb nop
    1,  // standard
};

// Opcodes 0-7 take 4 bits (top bit clear), 8-39 take 6 bits whose value is the opcode + 24.
const uint32_t LONG_OPCODE_FLAG = 0x8000;
const uint32_t SHORT_OPCODE_BITS = 4;
const uint32_t LONG_OPCODE_BITS = 6;
const uint32_t LONG_OPCODE_BIAS = 24;

// Operand forms by their leading bits: 1rrr register; 00 immediate; 010rrr [r];
// 0110rrr [r + d]; 0111 [d].
const uint32_t REGISTER_BITS = 4;
const uint32_t IMMEDIATE_BITS = 2;
const uint32_t BYTE_IMMEDIATE_BITS = 10;
const uint32_t MEMORY_BITS = 6;
const uint32_t DISPLACED_BITS = 7;
const uint32_t ABSOLUTE_BITS = 4;

// Jump targets below 256 are relative, coded so that short hops take few bits; from 256 on
// they are absolute command indexes.
const uint32_t ABSOLUTE_TARGET_BASE = 256;
// Relative codes: 136-255 hop back 128..9, 16-135 forward 8..127, 8-15 back 8..1, 0-7
// forward as they are.
const uint32_t FAR_BACK_CODE = 136;
const int32_t FAR_BACK_BIAS = 264;
const uint32_t FORWARD_CODE = 16;
const int32_t FORWARD_BIAS = 8;
const uint32_t NEAR_BACK_CODE = 8;
const int32_t NEAR_BACK_BIAS = 16;

void appendCommand(FilterProgram* program, const VmCommand& command) { arrayPush(&program->commands, command); }

VmCommand makeCommand(VmOpcode opcode) {
  VmCommand c;
  c.opcode = opcode;
  c.byteMode = false;
  c.a.kind = VM_OPERAND_NONE;
  c.a.reg = 0;
  c.a.value = 0;
  c.b = c.a;
  return c;
}

VmOperand readOperand(FilterBitReader* reader, bool byteMode) {
  VmOperand op;
  op.kind = VM_OPERAND_NONE;
  op.reg = 0;
  op.value = 0;
  const uint32_t v = bitReaderPeek16(reader);
  if ((v & 0x8000) != 0) {
    op.kind = VM_OPERAND_REGISTER;
    op.reg = uint8_t((v >> 12) & 7);
    bitReaderSkip(reader, REGISTER_BITS);
  } else if ((v & 0xC000) == 0) {
    op.kind = VM_OPERAND_IMMEDIATE;
    if (byteMode) {
      op.value = (v >> 6) & 0xFF;
      bitReaderSkip(reader, BYTE_IMMEDIATE_BITS);
    } else {
      bitReaderSkip(reader, IMMEDIATE_BITS);
      op.value = readFilterNumber(reader);
    }
  } else if ((v & 0x2000) == 0) {
    op.kind = VM_OPERAND_MEMORY;
    op.reg = uint8_t((v >> 10) & 7);
    bitReaderSkip(reader, MEMORY_BITS);
  } else if ((v & 0x1000) == 0) {
    op.kind = VM_OPERAND_MEMORY;
    op.reg = uint8_t((v >> 9) & 7);
    bitReaderSkip(reader, DISPLACED_BITS);
    op.value = readFilterNumber(reader);
  } else {
    op.kind = VM_OPERAND_ABSOLUTE;
    bitReaderSkip(reader, ABSOLUTE_BITS);
    op.value = readFilterNumber(reader);
  }
  return op;
}

uint32_t jumpTarget(uint32_t coded, uint32_t index) {
  if (coded >= ABSOLUTE_TARGET_BASE) return coded - ABSOLUTE_TARGET_BASE;
  int32_t hop = int32_t(coded);
  if (coded >= FAR_BACK_CODE) {
    hop -= FAR_BACK_BIAS;
  } else if (coded >= FORWARD_CODE) {
    hop -= FORWARD_BIAS;
  } else if (coded >= NEAR_BACK_CODE) {
    hop -= NEAR_BACK_BIAS;
  }
  return index + uint32_t(hop);
}

VmCommand readCommand(FilterBitReader* reader, uint32_t index) {
  const uint32_t v = bitReaderPeek16(reader);
  uint32_t opcode = 0;
  if ((v & LONG_OPCODE_FLAG) == 0) {
    opcode = v >> (16 - SHORT_OPCODE_BITS);
    bitReaderSkip(reader, SHORT_OPCODE_BITS);
  } else {
    opcode = (v >> (16 - LONG_OPCODE_BITS)) - LONG_OPCODE_BIAS;
    bitReaderSkip(reader, LONG_OPCODE_BITS);
  }
  VmCommand c = makeCommand(VmOpcode(opcode));
  const uint8_t properties = OPCODE_PROPERTIES[opcode];
  if ((properties & HAS_BYTE_MODE) != 0) c.byteMode = bitReaderRead(reader, 1) != 0;
  const uint32_t operands = properties & OPERANDS_MASK;
  if (operands >= 1) c.a = readOperand(reader, c.byteMode);
  if (operands == 2) c.b = readOperand(reader, c.byteMode);
  if ((properties & (JUMPS | CALLS)) != 0 && c.a.kind == VM_OPERAND_IMMEDIATE) {
    c.a.value = jumpTarget(c.a.value, index);
  }
  return c;
}

uint8_t xorOf(const uint8_t* bytes, uint32_t length) {
  uint8_t x = 0;
  for (uint32_t i = 0; i < length; ++i) x ^= bytes[i];
  return x;
}

void readStaticData(FilterProgram* program, FilterBitReader* reader) {
  const uint32_t count = readFilterNumber(reader) + 1;
  for (uint32_t i = 0; i < count && bitReaderBytePos(reader) < reader->length; ++i) {
    arrayPush(&program->staticData, uint8_t(bitReaderRead(reader, 8)));
  }
}

void translateProgram(FilterProgram* program) {
  arrayResize(&program->steps, 0);
  vmTranslate(program->commands.data, program->commands.size, &program->steps);
}

}  // namespace

void programInit(FilterProgram* program) {
  arrayInit(&program->commands);
  arrayInit(&program->staticData);
  arrayInit(&program->steps);
}

void programRelease(FilterProgram* program) {
  arrayClear(&program->commands);
  arrayClear(&program->staticData);
  arrayClear(&program->steps);
}

void prepareProgram(FilterProgram* program, const uint8_t* code, uint32_t length, bool recognizeBuiltins) {
  if (length > 0 && xorOf(code + 1, length - 1) == code[0]) {
    const FilterBuiltin builtin = recognizeBuiltins ? findBuiltin(code, length) : BUILTIN_NONE;
    if (builtin != BUILTIN_NONE) {
      VmCommand c = makeCommand(VM_STANDARD);
      c.a.kind = VM_OPERAND_IMMEDIATE;
      c.a.value = builtin;
      appendCommand(program, c);
    } else {
      FilterBitReader reader;
      bitReaderInit(&reader, code + 1, length - 1);
      if (bitReaderRead(&reader, 1) != 0) readStaticData(program, &reader);
      while (bitReaderBytePos(&reader) < reader.length) {
        const VmCommand c = readCommand(&reader, program->commands.size);
        if (!bitReaderWithin(&reader)) break;
        appendCommand(program, c);
      }
    }
  }
  appendCommand(program, makeCommand(VM_RET));
  translateProgram(program);
}

void disableProgram(FilterProgram* program) {
  if (program->commands.size == 0) return;
  program->commands.data[0] = makeCommand(VM_RET);
  translateProgram(program);
}

bool runProgram(FilterVm* vm, FilterProgram* program) {
  return vmRun(vm, program->steps.data, program->commands.data, program->commands.size);
}
