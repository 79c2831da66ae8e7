// The range decoder of context-model blocks: a carry-less coder whose low end and width are
// 32-bit numbers. The model asks it for a count under a total, then tells it the interval of
// the symbol that count fell in, then normalises once per decoded interval.
#pragma once

#include "base/types.h"
#include "ppm/ppm_tables.h"
#include "unpack/packed_input.h"

struct PpmRangeDecoder {
  // A byte is shifted in while the top byte of the interval is settled...
  static const uint32_t TOP = 1u << 24;
  // ...or while the width is this small; it is then cut to the next multiple of BOTTOM.
  static const uint32_t BOTTOM = 1u << 15;

  PackedInput* input;
  uint32_t low;
  uint32_t code;
  uint32_t range;
  // Set when the width reached zero, which only corrupt data can cause; the model reports
  // it, and the coder stays usable (width 1) so that nothing divides by zero.
  bool broken;

  // Starts on the next four bytes of input.
  void init(PackedInput* packed) {
    input = packed;
    low = 0;
    code = 0;
    range = 0xFFFFFFFF;
    broken = false;
    for (int i = 0; i < 4; ++i) code = (code << 8) | inputReadByte(input);
  }

  // The count, below total for intact data, that selects the next symbol.
  uint32_t threshold(uint32_t total) {
    range /= total;
    if (range == 0) markBroken();
    return (code - low) / range;
  }
  // The count scaled to the binary total.
  uint32_t binaryThreshold() {
    range >>= PPM_BINARY_TOTAL_BITS;
    if (range == 0) markBroken();
    return (code - low) / range;
  }
  // Narrows to the interval [lowCount, highCount) of the last threshold's scale.
  void decode(uint32_t lowCount, uint32_t highCount) {
    low += range * lowCount;
    range *= highCount - lowCount;
  }
  // A binary context's probability; true for the state's own symbol.
  bool decodeBinary(uint32_t probability) {
    if (binaryThreshold() < probability) {
      decode(0, probability);
      return true;
    }
    decode(probability, PPM_BINARY_TOTAL);
    return false;
  }
  void normalize() {
    for (;;) {
      if ((low ^ (low + range)) >= TOP) {
        if (range >= BOTTOM) return;
        range = (0u - low) & (BOTTOM - 1);
        if (range == 0) markBroken();
      }
      code = (code << 8) | inputReadByte(input);
      range <<= 8;
      low <<= 8;
    }
  }

 private:
  void markBroken() {
    broken = true;
    range = 1;
  }
};
