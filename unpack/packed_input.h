// PackedInput: the packed bytes of one file as the decoder reads them. The LZ code reads
// bits, the context model and the filter records read bytes, all from this one buffer with
// one refill rule, so the three can take turns in the same stream.
#pragma once

#include "base/types.h"
#include "unpack/packed_io.h"

// Packed input is read in pieces of at most this many bytes.
const int32_t PACKED_INPUT_SIZE = 32768;
// Bytes behind the filled part that a read may touch when the packed data has ended early:
// they read as zeros, and the next refill reports the overrun. Every margin of a reader
// (the bytes one of its steps may touch) must fit here.
const int32_t PACKED_INPUT_SLACK = 64;
// A 16-bit peek reads the byte at the read position and the two after it.
const int32_t PEEK_BYTES = 3;

// Bytes a read of `bits` bits may touch from the read position: up to 7 bits of the first
// byte are already used, and the last peek looks two bytes past the byte it starts in.
constexpr int32_t bytesTouched(uint32_t bits) { return int32_t((7 + bits + 7) / 8) + PEEK_BYTES - 1; }

// Why reading stopped.
enum InputFailure : uint8_t {
  INPUT_OK,
  INPUT_OVERRUN,  // the read position ran past the packed data
  INPUT_READ_ERROR,  // the stream reported an error
  INPUT_CANCELLED,  // the stream refused to go on: the user cancelled
};

struct PackedInput {
  PackedIo io;
  uint8_t* buffer;  // PACKED_INPUT_SIZE + PACKED_INPUT_SLACK bytes
  int32_t pos;  // byte of the next unread bit
  int32_t bitPos;  // bits of buffer[pos] already read, from the most significant, 0..7
  int32_t filled;  // valid bytes in buffer
  int32_t border;  // filled - margin: a reader refills before reading past it
  int32_t margin;  // bytes the current reader's steps may touch
  InputFailure failure;  // the first failure of the file; reads go on returning zeros
  bool ended;  // the stream has said that the file's packed data ends: it is not asked again
};

// Binds the input to io and allocates its buffer; out of memory ends the process.
void inputCreate(PackedInput* input, const PackedIo& io, int32_t margin);
void inputDestroy(PackedInput* input);
// Empty, for the next file.
void inputRestart(PackedInput* input);
// Tops the buffer up: asks until the request is met or the stream ends, so decoding never
// depends on how the stream splits its data; requests stay whole PACKED_READ_UNITs. The
// bytes after the filled part read as zeros. False (with failure set) when the read
// position has run past the data or the stream failed or was cancelled.
bool inputRefill(PackedInput* input);
// True when the reader's margin is no longer there: refill before the next step.
inline bool inputNeedsRefill(const PackedInput* input) { return input->pos > input->border; }

// The 16 bits from the read position on: they lie in the three bytes at pos. The byte after
// them is loaded too, so that the four make one big-endian word load (always inside the
// slack, which every margin leaves a byte of).
inline uint32_t inputPeek16(const PackedInput* input) {
  const uint8_t* const p = input->buffer + input->pos;
  const uint32_t bits = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  return (bits << input->bitPos) >> 16;
}

inline void inputSkipBits(PackedInput* input, uint32_t count) {
  const int32_t total = input->bitPos + int32_t(count);
  input->pos += total >> 3;
  input->bitPos = total & 7;
}

// count 0..16
inline uint32_t inputReadBits(PackedInput* input, uint32_t count) {
  const uint32_t value = inputPeek16(input) >> (16 - count);
  inputSkipBits(input, count);
  return value;
}

inline void inputAlignToByte(PackedInput* input) { inputSkipBits(input, uint32_t(8 - input->bitPos) & 7); }

// The next whole byte (the read position must be byte-aligned), refilling first when the
// margin is used up; 0 once reading has failed.
uint8_t inputReadByte(PackedInput* input);
