// Length-limited canonical Huffman codes for the encoder: code lengths from symbol counts
// and the codes those lengths stand for, in the canonical order the decoder rebuilds.
#pragma once

#include <cstdint>

namespace lzpack {

// Fills lengths[0..count-1] with the code lengths of a prefix code for the given counts,
// none longer than maxLength (count must not exceed 2^maxLength). Unused symbols get 0; a
// lone used symbol gets length 1 so that it still has a code. The result depends only on
// the counts (ties go by symbol number), so packing twice gives the same lengths.
void buildCodeLengths(const uint32_t* counts, int count, int maxLength, uint8_t* lengths);

// Fills codes[i] with the canonical code of every symbol with lengths[i] > 0: codes are
// handed out by increasing length and, within one length, by increasing symbol number, each
// length starting where the shorter ones left off, shifted one bit left. Lengths up to 16.
void buildCanonicalCodes(const uint8_t* lengths, int count, uint16_t* codes);

// Bits needed for the given counts with the given lengths (sum of count times length).
uint64_t codedBits(const uint32_t* counts, const uint8_t* lengths, int count);

}  // namespace lzpack
