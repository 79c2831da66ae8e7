// A table set on the wire: the code lengths of the main, distance, low-distance and
// repeat-length codes, sent as changes against the previous set (or against zeros) through
// a small pre-table code with run symbols. Chooses the cheapest such form and writes it.
#pragma once

#include <cstdint>

#include "pack/lz_bit_writer.h"
#include "pack/lz_encoder_format.h"

namespace lzpack {

// Pre-table symbols: 0..15 change a length by that much (mod 16); the run symbols repeat the
// previous length or write zeros, 3..10 times (3 extra bits) or 11..138 times (7 extra bits).
const int PRE_REPEAT_SHORT = 16;
const int PRE_REPEAT_LONG = 17;
const int PRE_ZEROS_SHORT = 18;
const int PRE_ZEROS_LONG = 19;

struct LengthToken {
  uint8_t symbol;  // pre-table symbol
  uint8_t extra;   // the run's extra bits (run length minus the symbol's minimum)
};

// How one table set will be sent.
struct TableSetPlan {
  bool isDelta;  // lengths are changes against the previous set (header bit 0x4000)
  uint8_t preLengths[PRE_SYMBOLS];
  LengthToken tokens[TABLE_SET_SYMBOLS];
  int tokenCount;
  uint32_t bits;  // size of the whole table set, header included, not counting the alignment
};

// The cheapest way found to send `lengths` (TABLE_SET_SYMBOLS entries) when the decoder holds
// `previous` as the last set (all zeros when there is none).
void planTableSet(const uint8_t* lengths, const uint8_t* previous, TableSetPlan* plan);

// A quick estimate of the bits planTableSet would need against an all-zero previous set, for
// deciding where blocks end.
uint32_t estimateTableSetBits(const uint8_t* lengths);

// Writes a planned table set. The caller has aligned the writer to a byte boundary, where
// the decoder looks for it.
void writeTableSet(BitWriter* out, const TableSetPlan& plan);

}  // namespace lzpack
