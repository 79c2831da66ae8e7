// The built-in filter routines. Each reads its parameters from the registers and works on
// machine memory only; ranges too large for the routine are left as they are.
#include "unpack/filter_builtins.h"

#include "base/crc32.h"

namespace {

struct BuiltinRow {
  uint32_t codeLength;
  uint32_t crc;
  FilterBuiltin routine;
};

const BuiltinRow BUILTIN_ROWS[] = {
    {53, 0xAD576887, BUILTIN_X86_CALL},  {57, 0x3CD7E57E, BUILTIN_X86_CALL_JUMP},
    {120, 0x3769893F, BUILTIN_ITANIUM_BRANCH}, {29, 0x0E06077D, BUILTIN_DELTA},
    {149, 0x1C2C5DC8, BUILTIN_RGB_IMAGE}, {216, 0xBC85E701, BUILTIN_AUDIO},
    {40, 0x46B9C560, BUILTIN_TEXT_CASE},
};

// Routines that transform in place need the data below the global area.
const uint32_t IN_PLACE_LIMIT = VM_GLOBAL_ADDRESS;
// Routines that write their output right after their input need room for both.
const uint32_t OUTPUT_AFTER_INPUT_LIMIT = VM_GLOBAL_ADDRESS / 2;

// x86: a call (E8) or jump (E9) opcode byte is followed by a 32-bit relative target.
const uint8_t X86_CALL = 0xE8;
const uint8_t X86_JUMP = 0xE9;
const uint32_t X86_ADDRESS_BYTES = 4;
// Targets are made absolute within a 16 MiB module image.
const int32_t X86_IMAGE_SIZE = 0x1000000;

// Itanium: 16-byte bundles whose template (low 5 bits of the first byte, from 16 on) says
// which of three 41-bit slots may hold a branch; a slot's opcode field 5 marks a relative
// branch whose 20-bit target field is made absolute (in bundles).
const uint32_t BUNDLE_BYTES = 16;
const uint32_t BUNDLE_SHIFT = 4;
const uint32_t ITANIUM_MIN_SIZE = 21;
const uint32_t TEMPLATE_MASK = 0x1F;
const uint32_t FIRST_BRANCH_TEMPLATE = 16;
const uint8_t BRANCH_SLOTS[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};
const uint32_t SLOTS = 3;
const uint32_t SLOT_BITS = 41;
const uint32_t FIRST_SLOT_BIT = 5;
const uint32_t OPCODE_OFFSET = 37;
const uint32_t OPCODE_BITS = 4;
const uint32_t BRANCH_OPCODE = 5;
const uint32_t TARGET_OFFSET = 13;
const uint32_t TARGET_BITS = 20;
const uint32_t TARGET_MASK = (1u << TARGET_BITS) - 1;

// RGB: three interleaved channels predicted from the pixel to the left and the row above.
const uint32_t RGB_CHANNELS = 3;
// Audio: weights adapt every 32 bytes of a channel within these bounds.
const uint32_t AUDIO_ADAPT_PERIOD = 32;
const int32_t AUDIO_WEIGHT_MIN = -16;
const int32_t AUDIO_WEIGHT_MAX = 16;
const uint32_t AUDIO_ERROR_SUMS = 7;
const uint32_t AUDIO_WEIGHT_SHIFT = 3;  // weights count in eighths
const int32_t AUDIO_WEIGHT_ONE = 1 << AUDIO_WEIGHT_SHIFT;
// Text: byte 2 escapes a capital (stored as its small letter) or itself.
const uint8_t TEXT_ESCAPE = 2;
const uint8_t TEXT_CASE_DISTANCE = 32;

uint32_t dataSize(const FilterVm* vm) { return vm->r[4]; }

void setOutput(FilterVm* vm, uint32_t offset, uint32_t size) {
  vmStore(vm, VM_GLOBAL_ADDRESS + VM_GLOBAL_OUTPUT_OFFSET, offset);
  vmStore(vm, VM_GLOBAL_ADDRESS + VM_GLOBAL_BLOCK_LENGTH, size);
}

// Whether eight bytes may hold an opcode: a zero byte in their difference from the opcode,
// found with the borrow of a subtraction, which can also flag bytes after a true zero (the
// byte loop sorts those out) but never misses one. Jumps differ from calls in the low bit.
bool mayHoldOpcode(const uint8_t* p, bool withJumps) {
  const uint64_t ones = 0x0101010101010101ull;
  uint64_t word = loadLe32(p) | uint64_t(loadLe32(p + 4)) << 32;
  if (withJumps) word |= ones;
  const uint64_t difference = word ^ (ones * (withJumps ? X86_JUMP : X86_CALL));
  return ((difference - ones) & ~difference & (ones << 7)) != 0;
}

void x86Targets(FilterVm* vm, bool withJumps) {
  const uint32_t size = dataSize(vm);
  if (size >= IN_PLACE_LIMIT || size < X86_ADDRESS_BYTES) return;
  uint8_t* const data = vm->memory;
  const uint32_t end = size - X86_ADDRESS_BYTES;
  for (uint32_t i = 0; i < end;) {
    // Most code is passed over eight bytes at a time.
    if (end - i >= 8 && !mayHoldOpcode(data + i, withJumps)) {
      i += 8;
      continue;
    }
    const uint8_t opcode = data[i++];
    if (opcode != X86_CALL && !(withJumps && opcode == X86_JUMP)) continue;
    // Position-relative arithmetic wraps at 32 bits, as the targets do.
    const int32_t offset = int32_t(i + vm->r[6]);
    const int32_t address = int32_t(loadLe32(data + i));
    if (address < 0) {
      if (int32_t(uint32_t(address) + uint32_t(offset)) >= 0) {
        storeLe32(data + i, uint32_t(address) + X86_IMAGE_SIZE);
      }
    } else if (address < X86_IMAGE_SIZE) {
      storeLe32(data + i, uint32_t(address) - uint32_t(offset));
    }
    i += X86_ADDRESS_BYTES;
  }
}

// Bit fields of a bundle are little-endian bit strings from its first byte.
uint32_t getBundleBits(const uint8_t* bundle, uint32_t position, uint32_t count) {
  uint32_t value = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t bit = position + k;
    value |= uint32_t((bundle[bit >> 3] >> (bit & 7)) & 1) << k;
  }
  return value;
}

void setBundleBits(uint8_t* bundle, uint32_t position, uint32_t count, uint32_t value) {
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t bit = position + k;
    const uint8_t mask = uint8_t(1u << (bit & 7));
    bundle[bit >> 3] = uint8_t(((value >> k) & 1) != 0 ? bundle[bit >> 3] | mask : bundle[bit >> 3] & ~mask);
  }
}

void itaniumBranches(FilterVm* vm) {
  const uint32_t size = dataSize(vm);
  if (size >= IN_PLACE_LIMIT || size <= ITANIUM_MIN_SIZE) return;
  uint32_t bundleNumber = vm->r[6] >> BUNDLE_SHIFT;
  for (uint32_t i = 0; i < size - ITANIUM_MIN_SIZE; i += BUNDLE_BYTES, ++bundleNumber) {
    uint8_t* const bundle = vm->memory + i;
    const uint32_t templateNumber = bundle[0] & TEMPLATE_MASK;
    if (templateNumber < FIRST_BRANCH_TEMPLATE) continue;
    const uint32_t slots = BRANCH_SLOTS[templateNumber - FIRST_BRANCH_TEMPLATE];
    for (uint32_t slot = 0; slot < SLOTS; ++slot) {
      if (((slots >> slot) & 1) == 0) continue;
      const uint32_t start = SLOT_BITS * slot + FIRST_SLOT_BIT;
      if (getBundleBits(bundle, start + OPCODE_OFFSET, OPCODE_BITS) != BRANCH_OPCODE) continue;
      const uint32_t target = getBundleBits(bundle, start + TARGET_OFFSET, TARGET_BITS);
      setBundleBits(bundle, start + TARGET_OFFSET, TARGET_BITS, (target - bundleNumber) & TARGET_MASK);
    }
  }
}

// The routines that write their output after the input: true when the data fits, with
// the output placed; false leaves the range as it is. The size check comes first, so a
// range too large for the routine passes through unchanged instead of yielding whatever
// memory follows it.
bool placeOutputAfterInput(FilterVm* vm, uint32_t* size) {
  *size = dataSize(vm);
  if (*size >= OUTPUT_AFTER_INPUT_LIMIT) return false;
  setOutput(vm, *size, *size);
  return true;
}

// The number of bytes of channel c: positions c, c + channels, ... below the size.
uint32_t channelLength(uint32_t size, uint32_t channels, uint32_t c) {
  return c < size ? (size - c - 1) / channels + 1 : 0;
}

// Channels were stored one after the other; their bytes go back to interleaved positions
// after the input, each decoded from its stored byte by the channel's own state (which
// starts zeroed) and its index within the channel. The input is consumed in order.
// Audio goes two channels at a time: each one's bytes form a long chain of dependent steps,
// and two independent chains let the processor overlap them. Delta's steps are short enough
// as they are.
template <typename Channel, uint8_t (*Decode)(Channel*, uint8_t, uint32_t), uint32_t TOGETHER>
void decodeChannels(FilterVm* vm, uint32_t channels) {
  uint32_t size = 0;
  if (!placeOutputAfterInput(vm, &size)) return;
  uint8_t* const out = vm->memory + size;
  const uint8_t* in = vm->memory;
  for (uint32_t c = 0; c < channels && c < size; c += TOGETHER) {
    const uint32_t length = channelLength(size, channels, c);
    const uint32_t nextLength = TOGETHER == 2 && c + 1 < channels ? channelLength(size, channels, c + 1) : 0;
    const uint8_t* const nextIn = in + length;
    Channel first = {};
    Channel second = {};
    // 64-bit positions: a huge channel count must not wrap round.
    uint64_t i = c;
    uint32_t n = 0;
    for (; n < nextLength; ++n, i += channels) {
      out[i] = Decode(&first, in[n], n);
      out[i + 1] = Decode(&second, nextIn[n], n);
    }
    for (; n < length; ++n, i += channels) out[i] = Decode(&first, in[n], n);
    in = nextIn + nextLength;
  }
}

// Each channel's bytes were replaced by their negated differences.
struct DeltaChannel {
  uint8_t previous;
};

uint8_t decodeDelta(DeltaChannel* channel, uint8_t stored, uint32_t) {
  channel->previous = uint8_t(channel->previous - stored);
  return channel->previous;
}

uint32_t absolute(int32_t value) { return value < 0 ? uint32_t(-value) : uint32_t(value); }

// Paeth-style choice among left, up and up-left; ties prefer left, then up.
uint32_t predictPixel(uint32_t left, uint32_t up, uint32_t upLeft) {
  const int32_t p = int32_t(left + up) - int32_t(upLeft);
  const uint32_t toLeft = absolute(p - int32_t(left));
  const uint32_t toUp = absolute(p - int32_t(up));
  const uint32_t toUpLeft = absolute(p - int32_t(upLeft));
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

// R0 - 3 is the row width in bytes less one pixel; R1 the first byte of a pixel whose red
// and blue were stored as differences from green. Every channel starts from 0. Rows above
// are read through the memory mask, so odd widths stay inside the machine.
void rgbImage(FilterVm* vm) {
  const int32_t greenStart = int32_t(vm->r[1]);
  uint32_t size = 0;
  if (greenStart < 0 || !placeOutputAfterInput(vm, &size)) return;
  const int64_t width = int64_t(int32_t(vm->r[0] - RGB_CHANNELS));
  uint8_t* const memory = vm->memory;
  uint32_t source = 0;
  for (uint32_t c = 0; c < RGB_CHANNELS; ++c) {
    uint32_t previous = 0;
    for (uint32_t i = c; i < size; i += RGB_CHANNELS) {
      uint32_t predicted = previous;
      if (int64_t(i) - width >= int64_t(RGB_CHANNELS)) {
        const uint32_t above = size + i - uint32_t(width);
        predicted = predictPixel(previous, memory[above & VM_MEMORY_MASK],
                                 memory[(above - RGB_CHANNELS) & VM_MEMORY_MASK]);
      }
      previous = (predicted - memory[source++]) & 0xFF;
      memory[size + i] = uint8_t(previous);
    }
  }
  uint8_t* const out = memory + size;
  for (int64_t i = greenStart; i < int64_t(size) - 2; i += RGB_CHANNELS) {
    out[i] = uint8_t(out[i] + out[i + 1]);
    out[i + 2] = uint8_t(out[i + 2] + out[i + 1]);
  }
}

// Audio: each sample was stored as its difference from a prediction out of the last sample
// and its last three deltas, weighted in eighths by K1-K3. Seven sums track how well the
// deltas (plain or negated) would have predicted the stored values; every 32 samples the
// best one moves its weight a step.
struct AudioChannel {
  int32_t previous, previousDelta, d1, d2, d3;
  int32_t k1, k2, k3;
  uint32_t errors[AUDIO_ERROR_SUMS];
};

// The weights move one step towards the delta that would have predicted best.
void adaptWeights(AudioChannel* ch) {
  uint32_t best = 0;
  for (uint32_t k = 1; k < AUDIO_ERROR_SUMS; ++k) {
    if (ch->errors[k] < ch->errors[best]) best = k;
  }
  for (uint32_t& sum : ch->errors) sum = 0;
  int32_t* const weights[3] = {&ch->k1, &ch->k2, &ch->k3};
  if (best == 0) return;
  int32_t* const weight = weights[(best - 1) / 2];
  if ((best & 1) != 0) {
    if (*weight >= AUDIO_WEIGHT_MIN) --*weight;
  } else if (*weight < AUDIO_WEIGHT_MAX) {
    ++*weight;
  }
}

inline uint8_t decodeSample(AudioChannel* ch, uint8_t stored, uint32_t n) {
  ch->d3 = ch->d2;
  ch->d2 = ch->previousDelta - ch->d1;
  ch->d1 = ch->previousDelta;
  const int32_t sum = ch->previous * AUDIO_WEIGHT_ONE + ch->k1 * ch->d1 + ch->k2 * ch->d2 + ch->k3 * ch->d3;
  const uint32_t predicted = uint32_t(shiftRightArithmetic(sum, AUDIO_WEIGHT_SHIFT)) & 0xFF;
  const uint8_t value = uint8_t(predicted - stored);
  ch->previousDelta = int32_t(int8_t(uint8_t(value - ch->previous)));
  ch->previous = value;
  const int32_t d = int32_t(int8_t(stored)) * AUDIO_WEIGHT_ONE;
  const int32_t deltas[AUDIO_ERROR_SUMS] = {0, ch->d1, -ch->d1, ch->d2, -ch->d2, ch->d3, -ch->d3};
  for (uint32_t k = 0; k < AUDIO_ERROR_SUMS; ++k) ch->errors[k] += absolute(d - deltas[k]);
  if (n % AUDIO_ADAPT_PERIOD == 0) adaptWeights(ch);
  return value;
}

// A 2 at the very end has nothing to escape and stays as it is.
void textCase(FilterVm* vm) {
  const uint32_t size = dataSize(vm);
  if (size >= OUTPUT_AFTER_INPUT_LIMIT) return;
  uint8_t* const memory = vm->memory;
  uint32_t out = size;
  for (uint32_t i = 0; i < size;) {
    uint8_t byte = memory[i++];
    if (byte == TEXT_ESCAPE && i < size) {
      byte = memory[i++];
      if (byte != TEXT_ESCAPE) byte = uint8_t(byte - TEXT_CASE_DISTANCE);
    }
    memory[out++] = byte;
  }
  setOutput(vm, size, out - size);
}

}  // namespace

FilterBuiltin findBuiltin(const uint8_t* code, uint32_t length) {
  uint32_t crc = 0;
  bool crcDone = false;
  for (const BuiltinRow& row : BUILTIN_ROWS) {
    if (row.codeLength != length) continue;
    if (!crcDone) crc = ~crcUpdate(CRC32_START, code, length);
    crcDone = true;
    if (row.crc == crc) return row.routine;
  }
  return BUILTIN_NONE;
}

void runBuiltin(FilterVm* vm, uint32_t routine) {
  switch (routine) {
    case BUILTIN_X86_CALL: x86Targets(vm, false); break;
    case BUILTIN_X86_CALL_JUMP: x86Targets(vm, true); break;
    case BUILTIN_ITANIUM_BRANCH: itaniumBranches(vm); break;
    case BUILTIN_RGB_IMAGE: rgbImage(vm); break;
    case BUILTIN_AUDIO: decodeChannels<AudioChannel, decodeSample, 2>(vm, vm->r[0]); break;
    case BUILTIN_DELTA: decodeChannels<DeltaChannel, decodeDelta, 1>(vm, vm->r[0]); break;
    case BUILTIN_TEXT_CASE: textCase(vm); break;
    default: break;
  }
}
