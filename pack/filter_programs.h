// The filter programs the compressor writes: for each routine, bytecode that performs it on
// the filter machine, padded to the code length and CRC-32 by which decoders recognise the
// routine and run it natively. Both ways give the same bytes for the ranges the compressor
// emits, with the registers its records set (filter_record_writer.h).
#pragma once

#include <cstdint>
#include <vector>

namespace filterpack {

// The last two are never emitted: the compressor has no detector for IA-64 code or for
// text with its capitals escaped. Their programs exist so that every routine a decoder knows
// is checked against a real program that performs it.
enum FilterKind : uint8_t {
  FILTER_X86_CALL,       // E8 targets made absolute
  FILTER_X86_CALL_JUMP,  // E8 and E9 targets
  FILTER_DELTA,          // bytes of interleaved channels as differences, channel by channel
  FILTER_RGB,            // 24-bit pixels as errors of a prediction from left, above, above-left
  FILTER_AUDIO,          // bytes of interleaved channels as errors of an adaptive predictor
  FILTER_ITANIUM,        // IA-64 branch targets (in bundles) made absolute
  FILTER_TEXT_CASE,      // capitals stored as 2 and their small letter, 2 itself as 2 2
  FILTER_KIND_COUNT,
};

// The global area, R3 on entry, and where a program leaves its output's size and offset.
const uint32_t GLOBAL_AREA = 0x3C000;
const uint32_t GLOBAL_OUTPUT_SIZE = 0x1C;
const uint32_t GLOBAL_OUTPUT_OFFSET = 0x20;
// The byte that escapes a capital (stored as its small letter) or itself in case-folded text.
const uint8_t TEXT_ESCAPE = 2;

// Code length and CRC-32 of a routine's recognised program.
struct BuiltinSignature {
  uint32_t length;
  uint32_t crc;
};
BuiltinSignature builtinSignature(FilterKind kind);

// The program's code bytes (built once, then shared).
const std::vector<uint8_t>& filterProgram(FilterKind kind);

}  // namespace filterpack
