// Compact Unicode name decoding. The encoding starts with the high byte shared by most
// characters, then flag bytes with four 2-bit opcodes each:
//   0: one unit with a zero high byte, 1: one unit with the shared high byte,
//   2: one full unit (low, high), 3: a run copied from the 8-bit name, either as is or
//      with a correction added to each byte and the shared high byte set.
#include "archive/unicode_name.h"

// Opcodes in the top two bits of the flag byte.
const uint32_t OP_LOW_BYTE = 0;
const uint32_t OP_SHARED_HIGH = 1;
const uint32_t OP_FULL_UNIT = 2;
// A run length with this bit carries a correction byte.
const uint32_t RUN_CORRECTED = 0x80;
// Runs are coded as their length minus this.
const uint32_t RUN_BIAS = 2;

static uint32_t nameByteAt(const uint8_t* name, uint32_t nameLength, uint32_t index) {
  return index < nameLength ? name[index] : 0;
}

void decodeCompactName(const uint8_t* name, uint32_t nameLength, const uint8_t* encoded,
                       uint32_t encodedSize, WideChar* wide, uint32_t capacity) {
  uint32_t written = 0;
  if (encodedSize == 0 || capacity == 0) {
    if (capacity != 0) wide[0] = 0;
    return;
  }
  const uint32_t high = uint32_t(encoded[0]) << 8;
  uint32_t ep = 1;
  uint32_t flags = 0;
  uint32_t flagBits = 0;
  while (ep < encodedSize && written < capacity) {
    if (flagBits == 0) {
      flags = encoded[ep++];
      flagBits = 8;
    }
    const uint32_t op = flags >> 6;
    if (op == OP_LOW_BYTE) {
      if (ep >= encodedSize) break;
      wide[written++] = WideChar(encoded[ep++]);
    } else if (op == OP_SHARED_HIGH) {
      if (ep >= encodedSize) break;
      wide[written++] = WideChar(encoded[ep++] + high);
    } else if (op == OP_FULL_UNIT) {
      if (ep + 1 >= encodedSize) break;
      wide[written++] = WideChar(encoded[ep] + (encoded[ep + 1] << 8));
      ep += 2;
    } else {
      if (ep >= encodedSize) break;
      const uint32_t length = encoded[ep++];
      if ((length & RUN_CORRECTED) != 0) {
        if (ep >= encodedSize) break;
        const uint32_t correction = encoded[ep++];
        for (uint32_t i = 0; i < (length & 0x7F) + RUN_BIAS && written < capacity; ++i, ++written) {
          wide[written] = WideChar(((nameByteAt(name, nameLength, written) + correction) & 0xFF) + high);
        }
      } else {
        for (uint32_t i = 0; i < length + RUN_BIAS && written < capacity; ++i, ++written) {
          wide[written] = WideChar(nameByteAt(name, nameLength, written));
        }
      }
    }
    flags = (flags << 2) & 0xFF;
    flagBits -= 2;
  }
  if (written >= capacity) written = capacity - 1;
  wide[written] = 0;
}
