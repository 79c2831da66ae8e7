// FilterBitReader: reads filter records and filter code, most significant bit first, and
// their variable-length numbers. It never reads outside its bytes: bits past the end read
// as zeros, and the caller sees from the position whether a field ran past the end.
#pragma once

#include "base/types.h"

struct FilterBitReader {
  const uint8_t* bytes;
  uint32_t length;  // bytes that may be read
  uint32_t bitPos;  // bits consumed from the first byte on
};

void bitReaderInit(FilterBitReader* reader, const uint8_t* bytes, uint32_t length);

// The 16 bits from the read position on.
uint32_t bitReaderPeek16(const FilterBitReader* reader);
inline void bitReaderSkip(FilterBitReader* reader, uint32_t count) { reader->bitPos += count; }
// count 0..16
uint32_t bitReaderRead(FilterBitReader* reader, uint32_t count);
// Index of the byte holding the next unread bit.
inline uint32_t bitReaderBytePos(const FilterBitReader* reader) { return reader->bitPos >> 3; }
// True while nothing read so far lies past the end.
inline bool bitReaderWithin(const FilterBitReader* reader) {
  return reader->bitPos <= uint64_t(reader->length) * 8;
}

// The number code: two bits choose 4 bits, 8 bits (or -256..-1 when their top four bits
// are zero), 16 bits or 32 bits.
uint32_t readFilterNumber(FilterBitReader* reader);
