// The filter programs the compressor writes: for each routine, bytecode that performs it on
// the filter machine, padded to the code length and CRC-32 by which decoders recognise the
// routine and run it natively. Both ways give the same bytes for the ranges the compressor
// emits, with the registers its records set (filter_record_writer.h).
#pragma once

#include <cstdint>
#include <vector>

namespace filterpack {

enum FilterKind : uint8_t {
  FILTER_X86_CALL,       // E8 targets made absolute
  FILTER_X86_CALL_JUMP,  // E8 and E9 targets
  FILTER_DELTA,          // bytes of interleaved channels as differences, channel by channel
  FILTER_RGB,            // 24-bit pixels as errors of a prediction from left, above, above-left
  FILTER_AUDIO,          // bytes of interleaved channels as errors of an adaptive predictor
  FILTER_KIND_COUNT,
};

// Code length and CRC-32 of a routine's recognised program.
struct BuiltinSignature {
  uint32_t length;
  uint32_t crc;
};
BuiltinSignature builtinSignature(FilterKind kind);

// The program's code bytes (built once, then shared).
const std::vector<uint8_t>& filterProgram(FilterKind kind);

}  // namespace filterpack
