// Canonical Huffman decode tables for the LZ decoder: built from a list of code lengths,
// decoded from a 16-bit look-ahead window of the bit stream.
#pragma once

#include "base/types.h"
#include "unpack/lz_tables.h"

// Longest code; lengths are 0 (symbol absent) to this.
const uint32_t HUFF_MAX_LENGTH = 15;
// The largest alphabet (the main code).
const uint32_t HUFF_MAX_SYMBOLS = 299;
// Codes up to this long are found by one lookup of the look-ahead's top bits; longer ones are
// rare in real data and take a search over the remaining lengths.
const uint32_t HUFF_QUICK_BITS = 10;
// A quick entry holds the code's length in its low bits (0: longer than HUFF_QUICK_BITS)
// and the symbol above them.
const uint32_t HUFF_QUICK_LENGTH_MASK = 15;
const uint32_t HUFF_QUICK_SYMBOL_SHIFT = 4;

// What a decoding loop wants of a symbol besides its code, so that one lookup gives it all:
// a value and a number of extra bits to read after the code. Symbols below firstSlot are
// worth themselves; from it on they are slots of `slots`, worth their base plus offset.
struct HuffSymbolValues {
  uint32_t firstSlot;
  const LzSlotTable* slots;
  uint32_t offset;
};

// An entry: the code's length in the low bits (0: longer than HUFF_QUICK_BITS), the extra
// bits above it, the value above those.
const uint32_t HUFF_ENTRY_LENGTH_MASK = 15;
const uint32_t HUFF_ENTRY_EXTRA_SHIFT = 4;
const uint32_t HUFF_ENTRY_EXTRA_MASK = 31;
const uint32_t HUFF_ENTRY_VALUE_SHIFT = 9;

// Codes of one length are consecutive and ordered by symbol number, so a table needs only
// the upper bound of each length and where that length's symbols start.
struct HuffTable {
  // Size of the alphabet; decoded indexes at or past it give symbol 0.
  uint32_t symbolCount;
  // limit[L]: left-aligned 16-bit upper bound (exclusive) of the codes of length L, at most
  // 0xFFFF; limit[0] is 0.
  uint32_t limit[HUFF_MAX_LENGTH + 1];
  // firstIndex[L]: index in symbols of the first symbol of length L.
  uint32_t firstIndex[HUFF_MAX_LENGTH + 1];
  // Symbols sorted by code length, then by number; unused entries are 0.
  uint16_t symbols[HUFF_MAX_SYMBOLS];
  // The decoded symbol and length for each value of the look-ahead's top HUFF_QUICK_BITS
  // bits, exactly what the search over the limits gives for them.
  uint16_t quick[1u << HUFF_QUICK_BITS];
  // The same lookup with the symbols' entries, for tables built with values.
  uint32_t entries[1u << HUFF_QUICK_BITS];
};

// Builds table from count (<= HUFF_MAX_SYMBOLS) code lengths, each 0..HUFF_MAX_LENGTH, and
// its entries when values is given. Any set of lengths gives a usable table: an over- or
// under-full code decodes to some symbol of the alphabet, never outside it.
void buildHuffTable(HuffTable* table, const uint8_t* lengths, uint32_t count,
                    const HuffSymbolValues* values = nullptr);

// The search for codes longer than HUFF_QUICK_BITS.
uint32_t decodeLongHuffSymbol(const HuffTable* table, uint32_t bits16, uint32_t* length);

// The search for codes longer than HUFF_QUICK_BITS, giving the entry of the symbol.
uint32_t decodeLongHuffEntry(const HuffTable* table, uint32_t bits16, const HuffSymbolValues* values);

// Decodes the symbol whose code starts at the top of bits16 (the next 16 bits of the
// stream, first bit in bit 15). *length gets the number of bits the code takes.
inline uint32_t decodeHuffSymbol(const HuffTable* table, uint32_t bits16, uint32_t* length) {
  const uint32_t entry = table->quick[(bits16 & 0xFFFF) >> (16 - HUFF_QUICK_BITS)];
  if ((entry & HUFF_QUICK_LENGTH_MASK) == 0) return decodeLongHuffSymbol(table, bits16, length);
  *length = entry & HUFF_QUICK_LENGTH_MASK;
  return entry >> HUFF_QUICK_SYMBOL_SHIFT;
}
