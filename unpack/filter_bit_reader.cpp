// The bit reader of filter records and code, and the number code they share.
#include "unpack/filter_bit_reader.h"

namespace {

const uint32_t NUMBER_SMALL = 0;  // 4 bits
const uint32_t NUMBER_BYTE = 1;  // 8 bits, or a negative number in 8 bits
const uint32_t NUMBER_WORD = 2;  // 16 bits
const uint32_t SELECTOR_BITS = 2;
const uint32_t SMALL_BITS = 6;  // selector and 4 value bits
const uint32_t BYTE_BITS = 10;  // selector and 8 value bits
const uint32_t NEGATIVE_BITS = 14;  // selector, 4 zero bits and 8 value bits
const uint32_t NEGATIVE_BASE = 0xFFFFFF00;

uint8_t byteAt(const FilterBitReader* reader, uint32_t index) {
  return index < reader->length ? reader->bytes[index] : 0;
}

}  // namespace

void bitReaderInit(FilterBitReader* reader, const uint8_t* bytes, uint32_t length) {
  reader->bytes = bytes;
  reader->length = length;
  reader->bitPos = 0;
}

uint32_t bitReaderPeek16(const FilterBitReader* reader) {
  const uint32_t index = reader->bitPos >> 3;
  // Far past the end everything is zero; this also keeps index + 2 from wrapping.
  if (index >= reader->length) return 0;
  const uint32_t bits =
      uint32_t(byteAt(reader, index)) << 16 | uint32_t(byteAt(reader, index + 1)) << 8 | byteAt(reader, index + 2);
  return (bits >> (8 - (reader->bitPos & 7))) & 0xFFFF;
}

uint32_t bitReaderRead(FilterBitReader* reader, uint32_t count) {
  const uint32_t value = bitReaderPeek16(reader) >> (16 - count);
  bitReaderSkip(reader, count);
  return value;
}

uint32_t readFilterNumber(FilterBitReader* reader) {
  const uint32_t v = bitReaderPeek16(reader);
  switch (v >> 14) {
    case NUMBER_SMALL:
      bitReaderSkip(reader, SMALL_BITS);
      return (v >> 10) & 0xF;
    case NUMBER_BYTE:
      if (((v >> 10) & 0xF) != 0) {
        bitReaderSkip(reader, BYTE_BITS);
        return (v >> 6) & 0xFF;
      }
      bitReaderSkip(reader, NEGATIVE_BITS);
      return NEGATIVE_BASE | ((v >> 2) & 0xFF);
    case NUMBER_WORD:
      bitReaderSkip(reader, SELECTOR_BITS);
      return bitReaderRead(reader, 16);
    default: {
      bitReaderSkip(reader, SELECTOR_BITS);
      const uint32_t high = bitReaderRead(reader, 16);
      return high << 16 | bitReaderRead(reader, 16);
    }
  }
}
