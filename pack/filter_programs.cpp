// The programs, written in the filter machine's instructions. Registers on entry are those a
// record leaves: R3 the global area (0x3C000), R4 the range's length, R6 its position in the
// file, R0-R2 0 and R5 the filter's run count unless the record sets them (the text case's
// record sets R3 too); R7 is the stack. A program ends with a ret on the empty stack; the
// bytes after it only pad the code to its signature.
#include "pack/filter_programs.h"

#include <cassert>

#include "pack/filter_bytecode.h"

namespace filterpack {

namespace {

const uint8_t R0 = 0, R1 = 1, R2 = 2, R3 = 3, R4 = 4, R5 = 5, R6 = 6;

const uint32_t X86_CALL = 0xE8;
const uint32_t X86_JUMP_BIT = 0x01;  // E9 differs from E8 in the low bit alone
const uint32_t X86_ADDRESS_BYTES = 4;
const uint32_t X86_TOP_BYTE = 3;  // of a target; 0x1000000 is one in this byte

// x86: R0 walks the range, R1 is the last opcode position + 1, R3 the target's position o
// (R0 + R6). Nothing changes for ranges of 0x3C000 bytes or more (R3 holds that limit on
// entry) or below 4 bytes. For each E8 (or E9) the 32-bit target a after it: a negative a
// with a + o >= 0 becomes a + 0x1000000 (one more in its top byte), an a below 0x1000000 (a
// top byte of 0) becomes a - o. The ret sits near the jumps that end the run, as near
// jumps take fewer bits.
std::vector<uint8_t> x86Program(bool withJumps, const BuiltinSignature& sig) {
  ProgramAssembler a;
  const auto loop = a.newLabel(), negative = a.newLabel(), next = a.newLabel(), end = a.newLabel();
  a.op(OP_CMP, reg(R4), reg(R3));
  a.jump(OP_JAE, end);
  a.op(OP_MOV, reg(R1), reg(R4));
  a.op(OP_SUB, reg(R1), imm(X86_ADDRESS_BYTES));
  a.jump(OP_JAE, loop);
  a.bind(end);
  a.op(OP_RET);
  a.bind(loop);
  a.op(OP_CMP, reg(R0), reg(R1));
  a.jump(OP_JAE, end);
  a.op(OP_MOVZX, reg(R2), mem(R0));
  a.op(OP_INC, reg(R0));
  if (withJumps) a.op(OP_AND, reg(R2), imm(0xFF & ~X86_JUMP_BIT));
  a.op(OP_CMP, reg(R2), imm(X86_CALL));
  a.jump(OP_JNZ, loop);
  a.op(OP_MOV, reg(R3), reg(R0));
  a.op(OP_ADD, reg(R3), reg(R6));
  a.op(OP_CMP, mem(R0), imm(0));
  a.jump(OP_JS, negative);
  a.opByte(OP_CMP, mem(R0, X86_TOP_BYTE), imm(0));
  a.jump(OP_JNZ, next);
  a.op(OP_SUB, mem(R0), reg(R3));
  a.jump(OP_JMP, next);
  a.bind(negative);
  a.op(OP_ADD, reg(R3), mem(R0));
  a.jump(OP_JS, next);
  a.opByte(OP_INC, mem(R0, X86_TOP_BYTE));
  a.bind(next);
  a.op(OP_ADD, reg(R0), imm(X86_ADDRESS_BYTES));
  a.jump(OP_JMP, loop);
  return a.finish(sig.length, sig.crc);
}

// Delta: R0 channels, R2 the range's length (where channel 0's output starts), R5 twice
// the length (where the output ends); the input is read in order through R1 (0). The
// output follows the input: for each channel, R3 steps over its interleaved positions and
// R6 is the running byte from which each input byte is subtracted.
// The routines whose output follows their input leave ranges of 0x1E000 bytes or more as
// they are: twice the length (R5) then reaches the global area (R3). Binds `end` to a ret
// that such lengths go to; others go on after it.
void endUnlessOutputFits(ProgramAssembler* a, ProgramAssembler::Label end) {
  const auto fits = a->newLabel();
  a->op(OP_MOV, reg(R5), reg(R4));
  a->op(OP_ADD, reg(R5), reg(R4));
  a->op(OP_CMP, reg(R5), reg(R3));
  a->jump(OP_JB, fits);
  a->bind(end);
  a->op(OP_RET);
  a->bind(fits);
}

std::vector<uint8_t> deltaProgram(const BuiltinSignature& sig) {
  ProgramAssembler a;
  const auto channel = a.newLabel(), byte = a.newLabel();
  a.op(OP_MOV, mem(R3, GLOBAL_OUTPUT_OFFSET), reg(R4));
  a.bind(channel);
  a.op(OP_MOV, reg(R3), reg(R2));
  a.op(OP_SUB, reg(R6), reg(R6));
  a.bind(byte);
  a.opByte(OP_SUB, reg(R6), mem(R1));
  a.op(OP_INC, reg(R1));
  a.opByte(OP_MOV, mem(R3), reg(R6));
  a.op(OP_ADD, reg(R3), reg(R0));
  a.op(OP_CMP, reg(R3), reg(R5));
  a.jump(OP_JB, byte);
  a.op(OP_INC, reg(R2));
  a.op(OP_CMP, reg(R1), reg(R4));
  a.jump(OP_JB, channel);
  a.op(OP_RET);
  return a.finish(sig.length, sig.crc);
}

// Audio: a frame below the stack top (R7 points at it) holds, per channel, the third delta
// D3, the weights K1-K3 eight bytes apart, the last byte (a running sum of which only the
// low byte counts), a counter to the next adaptation and the seven error sums, all cleared
// for each channel in one pass over the frame's first 64 bytes (R7 is a multiple of 64);
// above them, what every channel reads: the range's length, the next channel's first
// output position, the output's end and the channel count. The hot values live in
// registers: D1 in R0, D2 in R3, the input position R1, the output position R2; R6 is the
// input byte in eighths (d), R4 and R5 are scratch. Each byte: add how far d is from each
// delta, plain and negated, to the error sums, taking each distance's sign from the flags
// of the step that made it; the distances from the negated deltas are those of -d from the
// plain ones, so one pass over the deltas runs twice, first for -d into the even sums,
// then, with R7 one word lower, for d into the odd sums below them. Then the prediction
// less the input byte: the last byte plus (K1 D1 + K2 D2 + K3 D3 - d) / 8, as d holds whole
// eighths; that second term, as a signed byte, is also the output byte's delta from the
// last byte, the next D1. The counter runs up from -1 and reaches 0 on a channel's first
// byte and every 32 bytes after it, when the smallest sum (the first of equal ones) moves
// its weight a step within -17..16 and the sums restart.
enum AudioSlot : uint32_t {
  A_D3 = 0, A_K1 = 4, A_PREVIOUS = 8, A_K2 = 12, A_COUNT = 16, A_K3 = 20, A_E0 = 36,
  A_LENGTH = 112, A_NEXT_CHANNEL = 116, A_OUTPUT_END = 120, A_CHANNELS = 124, A_FRAME = 128,
};
const uint32_t A_STATE_MASK = 63;  // the cleared part of the frame ends where these bits are 0
const uint32_t A_WEIGHT_STEP = A_K2 - A_K1;
const uint32_t AUDIO_ERROR_SUMS = 7;
const uint32_t AUDIO_DELTAS = 3;
const uint32_t WORD = 4;
// Sum k lies at E0 + 4k: rounded down to the weights' step, its address is that of weight
// (k - 1) / 2 less this (a multiple of the step, as E0 is an odd number of words).
const uint32_t A_WEIGHT_FROM_SUM = A_E0 + WORD - A_K1;
// A weight moves only while it stays within -17..16: weight + 17 below 34.
const uint32_t AUDIO_WEIGHT_LOW = 17;
const uint32_t AUDIO_WEIGHT_SPAN = 34;
const uint32_t AUDIO_PERIOD = 32;
const uint32_t EIGHTHS = 3;
const uint8_t SP = 7;

// sum += |R4|, R4 being the result of the step just before (or a copy of it), whose flags
// give its sign.
void addDistance(ProgramAssembler* a, uint32_t sum) {
  const auto positive = a->newLabel();
  a->jump(OP_JNS, positive);
  a->op(OP_NEG, reg(R4));
  a->bind(positive);
  a->op(OP_ADD, mem(SP, sum), reg(R4));
}

std::vector<uint8_t> audioProgram(const BuiltinSignature& sig) {
  ProgramAssembler a;
  const auto channel = a.newLabel(), clear = a.newLabel(), byte = a.newLabel(), sums = a.newLabel(),
             next = a.newLabel(), smaller = a.newLabel(), search = a.newLabel(), larger = a.newLabel(),
             kept = a.newLabel(), done = a.newLabel(), end = a.newLabel();
  endUnlessOutputFits(&a, end);
  a.op(OP_MOV, mem(R3, GLOBAL_OUTPUT_OFFSET), reg(R4));
  a.op(OP_PUSH, reg(R0));  // A_CHANNELS
  a.op(OP_PUSH, reg(R5));  // A_OUTPUT_END
  a.op(OP_PUSH, reg(R4));  // A_NEXT_CHANNEL
  a.op(OP_PUSH, reg(R4));  // A_LENGTH
  a.op(OP_SUB, reg(SP), imm(A_LENGTH));
  a.bind(channel);
  a.op(OP_CMP, reg(R1), mem(SP, A_LENGTH));
  a.jump(OP_JAE, done);
  a.op(OP_MOV, reg(R2), mem(SP, A_NEXT_CHANNEL));
  a.op(OP_INC, mem(SP, A_NEXT_CHANNEL));
  a.op(OP_SUB, reg(R0), reg(R0));
  a.op(OP_SUB, reg(R3), reg(R3));
  a.op(OP_MOV, reg(R4), reg(SP));
  a.bind(clear);
  a.op(OP_MOV, mem(R4), reg(R0));
  a.op(OP_ADD, reg(R4), imm(WORD));
  a.op(OP_TEST, reg(R4), imm(A_STATE_MASK));
  a.jump(OP_JNZ, clear);
  a.op(OP_DEC, mem(SP, A_COUNT));

  a.bind(byte);
  a.op(OP_MOVSX, reg(R6), mem(R1));
  a.op(OP_INC, reg(R1));
  a.op(OP_SHL, reg(R6), imm(EIGHTHS));
  a.op(OP_MOV, reg(R4), reg(R6));
  addDistance(&a, A_E0);
  a.op(OP_MOV, reg(R5), mem(SP, A_D3));
  a.op(OP_NEG, reg(R6));
  a.bind(sums);
  const uint8_t deltas[AUDIO_DELTAS] = {R0, R3, R5};
  for (uint32_t j = 0; j < AUDIO_DELTAS; ++j) {
    a.op(OP_MOV, reg(R4), reg(R6));
    a.op(OP_SUB, reg(R4), reg(deltas[j]));
    addDistance(&a, A_E0 + WORD * (2 * j + 2));
  }
  a.op(OP_NEG, reg(R6));
  a.op(OP_PUSH, reg(R6));  // moves R7 a word down, to the odd sums
  a.op(OP_TEST, reg(SP), imm(WORD));
  a.jump(OP_JNZ, sums);
  a.op(OP_ADD, reg(SP), imm(2 * WORD));
  // The output byte, and its delta from the last byte.
  a.op(OP_MUL, reg(R5), mem(SP, A_K3));
  a.op(OP_MOV, reg(R4), reg(R0));
  a.op(OP_MUL, reg(R4), mem(SP, A_K1));
  a.op(OP_ADD, reg(R5), reg(R4));
  a.op(OP_MOV, reg(R4), reg(R3));
  a.op(OP_MUL, reg(R4), mem(SP, A_K2));
  a.op(OP_ADD, reg(R5), reg(R4));
  a.op(OP_ADD, reg(R5), reg(R6));  // -d after the passes
  a.op(OP_SAR, reg(R5), imm(EIGHTHS));
  a.op(OP_ADD, mem(SP, A_PREVIOUS), reg(R5));
  a.opByte(OP_MOV, mem(R2), mem(SP, A_PREVIOUS));
  a.op(OP_MOVSX, reg(R5), reg(R5));
  // D3 = D2, D2 = that delta - D1, D1 = that delta.
  a.op(OP_MOV, mem(SP, A_D3), reg(R3));
  a.op(OP_MOV, reg(R3), reg(R5));
  a.op(OP_SUB, reg(R3), reg(R0));
  a.op(OP_MOV, reg(R0), reg(R5));
  a.op(OP_INC, mem(SP, A_COUNT));
  a.jump(OP_JNZ, next);

  // One pass over the sums finds the smallest (R5, at R6) and clears them.
  a.op(OP_MOV, reg(R4), reg(SP));
  a.op(OP_ADD, reg(R4), imm(A_E0));
  a.jump(OP_JMP, smaller);
  a.bind(search);
  a.op(OP_CMP, mem(R4), reg(R5));
  a.jump(OP_JAE, larger);
  a.bind(smaller);
  a.op(OP_MOV, reg(R5), mem(R4));
  a.op(OP_MOV, reg(R6), reg(R4));
  a.bind(larger);
  a.op(OP_MOV, mem(R4), imm(0));
  a.op(OP_ADD, reg(R4), imm(WORD));
  a.op(OP_TEST, reg(R4), imm(A_STATE_MASK));
  a.jump(OP_JNZ, search);
  // Sum k (R6 = its address) moves weight (k - 1) / 2: down for odd k, up for even k. Sum 0
  // moves a stand-in weight below the frame that nothing reads.
  a.op(OP_MOV, reg(R5), reg(R6));
  a.op(OP_AND, reg(R6), imm(~(A_WEIGHT_STEP - 1)));
  a.op(OP_AND, reg(R5), imm(A_WEIGHT_STEP / 2));  // 0 (down) or 4 (up), made -1 or +1
  a.op(OP_SHR, reg(R5), imm(1));
  a.op(OP_DEC, reg(R5));
  a.op(OP_ADD, reg(R5), mem(R6, 0 - A_WEIGHT_FROM_SUM));
  a.op(OP_MOV, reg(R4), reg(R5));
  a.op(OP_ADD, reg(R4), imm(AUDIO_WEIGHT_LOW));
  a.op(OP_CMP, reg(R4), imm(AUDIO_WEIGHT_SPAN));
  a.jump(OP_JAE, kept);
  a.op(OP_MOV, mem(R6, 0 - A_WEIGHT_FROM_SUM), reg(R5));
  a.bind(kept);
  a.op(OP_SUB, mem(SP, A_COUNT), imm(AUDIO_PERIOD));
  a.bind(next);
  a.op(OP_ADD, reg(R2), mem(SP, A_CHANNELS));
  a.op(OP_CMP, reg(R2), mem(SP, A_OUTPUT_END));
  a.jump(OP_JB, byte);
  a.jump(OP_JMP, channel);

  // Every channel done: R7 back at the stack top, where ret ends the run.
  a.bind(done);
  a.op(OP_ADD, reg(SP), imm(A_FRAME));
  a.op(OP_RET);
  static_assert(A_E0 + WORD * AUDIO_ERROR_SUMS == A_STATE_MASK + 1, "the sums end the cleared part");
  static_assert(A_E0 % A_WEIGHT_STEP == WORD && A_K2 - A_K1 == A_K3 - A_K2, "sums and weights line up");
  return a.finish(sig.length, sig.crc);
}

// RGB: R0 the row length in bytes + 3, R1 the first byte whose neighbours in its pixel were
// stored less it (green's neighbours). Three channels are decoded one after the other into
// the output after the input: each byte is a prediction less the input byte, the prediction
// being the channel's last byte, or where a row above exists the one of last byte, byte
// above and byte above-left closest to last + above - above-left (ties to the last byte,
// then to the one above). Then the green byte is added back to its neighbours. The stack
// pointer R7 also addresses three words reserved below the stack top: the output's end, the
// next channel's first output position and R1's value. R1 becomes the input position, R2
// the output position, R5 the last byte; the choice pushes R0-R2.
const uint32_t RGB_CHANNELS = 3;
const uint32_t RGB_OUTPUT_END = 0, RGB_NEXT_CHANNEL = 4, RGB_GREEN_START = 8, RGB_RESERVED = 12;

void absoluteValue(ProgramAssembler* a, uint8_t r) {
  const auto positive = a->newLabel();
  a->op(OP_TEST, reg(r), reg(r));
  a->jump(OP_JNS, positive);
  a->op(OP_NEG, reg(r));
  a->bind(positive);
}

std::vector<uint8_t> rgbProgram(const BuiltinSignature& sig) {
  ProgramAssembler a;
  const auto channel = a.newLabel(), byte = a.newLabel(), predicted = a.newLabel(), notLast = a.newLabel(),
             upLeft = a.newLabel(), chosen = a.newLabel(), green = a.newLabel(), done = a.newLabel(),
             end = a.newLabel();
  a.op(OP_TEST, reg(R1), reg(R1));
  a.jump(OP_JS, end);
  endUnlessOutputFits(&a, end);
  a.op(OP_MOV, mem(R3, GLOBAL_OUTPUT_OFFSET), reg(R4));
  a.op(OP_SUB, reg(SP), imm(RGB_RESERVED));
  a.op(OP_MOV, mem(SP, RGB_GREEN_START), reg(R1));
  a.op(OP_SUB, reg(R1), reg(R1));
  a.op(OP_MOV, mem(SP, RGB_OUTPUT_END), reg(R5));
  a.op(OP_MOV, mem(SP, RGB_NEXT_CHANNEL), reg(R4));
  a.bind(channel);
  a.op(OP_CMP, reg(R1), reg(R4));
  a.jump(OP_JAE, green);
  a.op(OP_MOV, reg(R2), mem(SP, RGB_NEXT_CHANNEL));
  a.op(OP_INC, mem(SP, RGB_NEXT_CHANNEL));
  a.op(OP_SUB, reg(R5), reg(R5));
  a.bind(byte);
  // A row above exists when i - width >= 3, that is i >= R0; R6 becomes the address of the
  // byte above-left.
  a.op(OP_MOV, reg(R6), reg(R2));
  a.op(OP_SUB, reg(R6), reg(R4));
  a.op(OP_SUB, reg(R6), reg(R0));
  a.jump(OP_JS, predicted);
  a.op(OP_ADD, reg(R6), reg(R4));
  a.op(OP_PUSH, reg(R0));
  a.op(OP_PUSH, reg(R1));
  a.op(OP_PUSH, reg(R2));
  a.op(OP_MOVZX, reg(R1), mem(R6, RGB_CHANNELS));  // above
  a.op(OP_MOVZX, reg(R2), mem(R6));  // above-left
  // Distances from last + above - above-left: to last |above - above-left| (R6), to above
  // |last - above-left| (R0), to above-left the absolute sum of both (R3).
  a.op(OP_MOV, reg(R6), reg(R1));
  a.op(OP_SUB, reg(R6), reg(R2));
  a.op(OP_MOV, reg(R0), reg(R5));
  a.op(OP_SUB, reg(R0), reg(R2));
  a.op(OP_MOV, reg(R3), reg(R6));
  a.op(OP_ADD, reg(R3), reg(R0));
  absoluteValue(&a, R6);
  absoluteValue(&a, R0);
  absoluteValue(&a, R3);
  a.op(OP_CMP, reg(R6), reg(R0));
  a.jump(OP_JA, notLast);
  a.op(OP_CMP, reg(R6), reg(R3));
  a.jump(OP_JBE, chosen);
  a.bind(notLast);
  a.op(OP_CMP, reg(R0), reg(R3));
  a.jump(OP_JA, upLeft);
  a.op(OP_MOV, reg(R5), reg(R1));
  a.jump(OP_JMP, chosen);
  a.bind(upLeft);
  a.op(OP_MOV, reg(R5), reg(R2));
  a.bind(chosen);
  a.op(OP_POP, reg(R2));
  a.op(OP_POP, reg(R1));
  a.op(OP_POP, reg(R0));
  a.bind(predicted);
  a.op(OP_MOVZX, reg(R6), mem(R1));
  a.op(OP_INC, reg(R1));
  a.op(OP_SUB, reg(R5), reg(R6));
  a.op(OP_AND, reg(R5), imm(0xFF));
  a.opByte(OP_MOV, mem(R2), reg(R5));
  a.op(OP_ADD, reg(R2), imm(RGB_CHANNELS));
  a.op(OP_CMP, reg(R2), mem(SP, RGB_OUTPUT_END));
  a.jump(OP_JB, byte);
  a.jump(OP_JMP, channel);
  // Green back into red and blue, pixel by pixel from R1's first value while a whole pixel
  // is left.
  a.bind(green);
  a.op(OP_MOV, reg(R6), mem(SP, RGB_GREEN_START));
  a.op(OP_ADD, reg(R6), reg(R4));
  a.bind(done);
  a.op(OP_MOV, reg(R3), reg(R6));
  a.op(OP_ADD, reg(R3), imm(2));
  a.op(OP_CMP, reg(R3), mem(SP, RGB_OUTPUT_END));
  const auto restored = a.newLabel();
  a.jump(OP_JAE, restored);
  a.op(OP_MOVZX, reg(R5), mem(R6, 1));
  a.opByte(OP_ADD, mem(R6), reg(R5));
  a.opByte(OP_ADD, mem(R6, 2), reg(R5));
  a.op(OP_ADD, reg(R6), imm(RGB_CHANNELS));
  a.jump(OP_JMP, done);
  a.bind(restored);
  a.op(OP_ADD, reg(SP), imm(RGB_RESERVED));
  a.op(OP_RET);
  return a.finish(sig.length, sig.crc);
}

// Itanium: 16-byte bundles, the first at R0 (0), while it starts below the length - 21;
// nothing changes for lengths of 0x3C000 or more (R3 holds that limit on entry). R6 counts
// bundles from the file position / 16. A bundle's template, the low five bits of its first
// byte, names the slots that may hold a branch: none below 16, and from 16 on always the last
// few of the three (slot 2, slots 1 and 2, or all), so a table of 2-bit entries at bit
// (template AND 0x1E), one per pair of templates, gives the first such slot d (3 for none).
// Slot s keeps its 4-bit opcode and 20-bit target in the 32-bit word at byte 5 s + 2 of the
// bundle, from bit k = s + 2 on: R0 moves 5 d bytes into the bundle and 5 more per slot while
// R5 (k) counts up to 5, leaving R0 15 bytes past the bundle. Where the opcode is 5, the
// target less the counter replaces the target: R2 is the change of the word's bits, cut to
// the target's 20 bits by shifting out the 12 above, and XORed into the word.
const uint32_t ITANIUM_BRANCH_TEMPLATES = 16;  // the first template with branch slots
constexpr uint8_t ITANIUM_BRANCH_SLOTS[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};  // by template - 16
const uint32_t ITANIUM_SLOTS = 3;
const uint32_t ITANIUM_LENGTH_MARGIN = 21;    // bundles start below the length less this
const uint32_t BUNDLE_SHIFT = 4;              // file position / 16: the bundle number
const uint32_t ITANIUM_TEMPLATE_PAIR = 0x1E;  // the template less its low bit: the entry's bit
const uint32_t ITANIUM_ENTRY_MASK = 3;
const uint32_t ITANIUM_SLOT_BYTES = 5;
const uint32_t ITANIUM_WORD = 2;           // slot 0's word, from the slot's byte
const uint32_t ITANIUM_FIRST_SHIFT = 2;    // slot 0's target in its word; one more per slot
const uint32_t ITANIUM_OPCODE_SHIFT = 24;  // the opcode above the target
const uint32_t ITANIUM_OPCODE_MASK = 15;
const uint32_t ITANIUM_BRANCH = 5;
const uint32_t ITANIUM_ABOVE_TARGET = 12;  // bits of a word above a 20-bit target

// The first slot that may hold a branch, for a set of slots (bit s: slot s) that ends with slot 2.
constexpr uint32_t firstBranchSlot(uint8_t slots) {
  return (slots & 1) != 0 ? 0 : (slots & 2) != 0 ? 1 : (slots & 4) != 0 ? 2 : ITANIUM_SLOTS;
}

constexpr bool slotsAreSuffixesInPairs() {
  for (uint32_t t = 0; t < 16; t += 2) {
    const uint8_t slots = ITANIUM_BRANCH_SLOTS[t];
    if (slots != ITANIUM_BRANCH_SLOTS[t + 1] || ((slots << 1) & 7 & ~slots) != 0) return false;
  }
  return true;
}
static_assert(slotsAreSuffixesInPairs(), "the 2-bit table needs pairs of equal slot sets ending with slot 2");

constexpr uint32_t itaniumFirstSlots() {
  uint32_t table = 0;
  for (uint32_t t = 0; t < 32; t += 2) {
    const uint8_t slots = t < ITANIUM_BRANCH_TEMPLATES ? 0 : ITANIUM_BRANCH_SLOTS[t - ITANIUM_BRANCH_TEMPLATES];
    table |= firstBranchSlot(slots) << t;
  }
  return table;
}

std::vector<uint8_t> itaniumProgram(const BuiltinSignature& sig) {
  ProgramAssembler a;
  const auto bundle = a.newLabel(), slot = a.newLabel(), nextSlot = a.newLabel(), bundleEnd = a.newLabel(),
             end = a.newLabel();
  a.op(OP_CMP, reg(R4), reg(R3));
  a.jump(OP_JAE, end);
  a.op(OP_SUB, reg(R4), imm(ITANIUM_LENGTH_MARGIN));
  a.jump(OP_JBE, end);
  a.op(OP_SHR, reg(R6), imm(BUNDLE_SHIFT));
  a.bind(bundle);
  a.op(OP_CMP, reg(R0), reg(R4));
  a.jump(OP_JAE, end);
  a.op(OP_MOVZX, reg(R1), mem(R0));
  a.op(OP_AND, reg(R1), imm(ITANIUM_TEMPLATE_PAIR));
  a.op(OP_MOV, reg(R2), imm(itaniumFirstSlots()));
  a.op(OP_SHR, reg(R2), reg(R1));
  a.op(OP_AND, reg(R2), imm(ITANIUM_ENTRY_MASK));
  a.op(OP_MOV, reg(R5), reg(R2));
  a.op(OP_ADD, reg(R5), imm(ITANIUM_FIRST_SHIFT));
  a.op(OP_MUL, reg(R2), imm(ITANIUM_SLOT_BYTES));
  a.op(OP_ADD, reg(R0), reg(R2));
  a.bind(slot);
  a.op(OP_CMP, reg(R5), imm(ITANIUM_FIRST_SHIFT + ITANIUM_SLOTS));
  a.jump(OP_JZ, bundleEnd);
  a.op(OP_MOV, reg(R1), mem(R0, ITANIUM_WORD));
  a.op(OP_SHR, reg(R1), reg(R5));
  a.op(OP_MOV, reg(R2), reg(R1));
  a.op(OP_SHR, reg(R2), imm(ITANIUM_OPCODE_SHIFT));
  a.op(OP_AND, reg(R2), imm(ITANIUM_OPCODE_MASK));
  a.op(OP_CMP, reg(R2), imm(ITANIUM_BRANCH));
  a.jump(OP_JNZ, nextSlot);
  a.op(OP_MOV, reg(R2), reg(R1));
  a.op(OP_SUB, reg(R2), reg(R6));
  a.op(OP_XOR, reg(R2), reg(R1));
  a.op(OP_SHL, reg(R2), imm(ITANIUM_ABOVE_TARGET));
  a.op(OP_SHR, reg(R2), imm(ITANIUM_ABOVE_TARGET));
  a.op(OP_SHL, reg(R2), reg(R5));
  a.op(OP_XOR, mem(R0, ITANIUM_WORD), reg(R2));
  a.bind(nextSlot);
  a.op(OP_ADD, reg(R0), imm(ITANIUM_SLOT_BYTES));
  a.op(OP_INC, reg(R5));
  a.jump(OP_JMP, slot);
  a.bind(bundleEnd);
  a.op(OP_INC, reg(R0));  // 15 bytes in: on to the next bundle
  a.op(OP_INC, reg(R6));
  a.jump(OP_JMP, bundle);
  a.bind(end);
  a.op(OP_RET);
  return a.finish(sig.length, sig.crc);
}

// Text case: its code has room for the loop alone, so the record sets what it needs (see
// filterRange): R1 the escape byte, R3 the output fields of the global area (size, then
// offset), R5 the length, where the output starts, and R2 twice the length plus R3's distance
// from the global area, so that R2 reaches R3 when the output would reach the global area:
// such ranges stay as they are. Each input byte (R0) is copied to the output (R5); a copied
// 2 that is not the last byte is overwritten by the next one, less 32 unless it is a 2 too,
// and the output size (the length on entry) counts one byte fewer. The loop is tested at its
// end, where for an empty range R0 has already passed the length.
const uint32_t TEXT_CASE_DISTANCE = 32;

std::vector<uint8_t> textCaseProgram(const BuiltinSignature& sig) {
  ProgramAssembler a;
  const auto byte = a.newLabel(), next = a.newLabel(), end = a.newLabel();
  a.op(OP_CMP, reg(R2), reg(R3));
  a.jump(OP_JAE, end);
  a.op(OP_MOV, mem(R3, GLOBAL_OUTPUT_OFFSET - GLOBAL_OUTPUT_SIZE), reg(R4));
  a.bind(byte);
  a.opByte(OP_MOV, mem(R5), mem(R0));
  a.op(OP_INC, reg(R0));
  a.opByte(OP_CMP, mem(R5), reg(R1));
  a.jump(OP_JNZ, next);
  a.op(OP_CMP, reg(R0), reg(R4));
  a.jump(OP_JAE, next);
  a.opByte(OP_MOV, mem(R5), mem(R0));
  a.op(OP_INC, reg(R0));
  a.op(OP_DEC, mem(R3));
  a.opByte(OP_CMP, mem(R5), reg(R1));
  a.jump(OP_JZ, next);
  a.opByte(OP_SUB, mem(R5), imm(TEXT_CASE_DISTANCE));
  a.bind(next);
  a.op(OP_INC, reg(R5));
  a.op(OP_CMP, reg(R0), reg(R4));
  a.jump(OP_JB, byte);
  a.bind(end);
  a.op(OP_RET);
  return a.finish(sig.length, sig.crc);
}

std::vector<uint8_t> buildProgram(FilterKind kind) {
  const BuiltinSignature sig = builtinSignature(kind);
  switch (kind) {
    case FILTER_X86_CALL: return x86Program(false, sig);
    case FILTER_X86_CALL_JUMP: return x86Program(true, sig);
    case FILTER_DELTA: return deltaProgram(sig);
    case FILTER_AUDIO: return audioProgram(sig);
    case FILTER_RGB: return rgbProgram(sig);
    case FILTER_ITANIUM: return itaniumProgram(sig);
    case FILTER_TEXT_CASE: return textCaseProgram(sig);
    default: return {};
  }
}

}  // namespace

BuiltinSignature builtinSignature(FilterKind kind) {
  // The code lengths and CRC-32 values by which decoders know the routines.
  static const BuiltinSignature SIGNATURES[FILTER_KIND_COUNT] = {
      {53, 0xAD576887},  {57, 0x3CD7E57E},  {29, 0x0E06077D}, {149, 0x1C2C5DC8},
      {216, 0xBC85E701}, {120, 0x3769893F}, {40, 0x46B9C560}};
  return SIGNATURES[kind];
}

const std::vector<uint8_t>& filterProgram(FilterKind kind) {
  static std::vector<uint8_t> programs[FILTER_KIND_COUNT];
  std::vector<uint8_t>& program = programs[kind];
  if (program.empty()) program = buildProgram(kind);
  assert(!program.empty());
  return program;
}

}  // namespace filterpack
