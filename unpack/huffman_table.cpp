// Canonical Huffman tables: construction from code lengths and decoding by comparing the
// look-ahead with the left-aligned upper bound of each code length, short codes through a
// lookup of the look-ahead's top bits.
#include "unpack/huffman_table.h"

static_assert((HUFF_MAX_SYMBOLS - 1) << HUFF_QUICK_SYMBOL_SHIFT <= 0xFFFF &&
                  HUFF_QUICK_BITS <= HUFF_QUICK_LENGTH_MASK,
              "a quick entry holds any symbol and any quick length");

// Bits of the look-ahead below the quick lookup's.
const uint32_t QUICK_SHIFT = 16 - HUFF_QUICK_BITS;

// The symbol of a value (lowest bit clear) whose code the bounds say is length bits long.
static uint32_t symbolOf(const HuffTable* table, uint32_t value, uint32_t length) {
  const uint32_t index =
      table->firstIndex[length] + ((value - table->limit[length - 1]) >> (16 - length));
  return index < table->symbolCount ? table->symbols[index] : 0;
}

// The entry of a symbol whose code is length bits long.
static uint32_t huffEntry(const HuffSymbolValues* values, uint32_t symbol, uint32_t length) {
  if (symbol < values->firstSlot) return (symbol << HUFF_ENTRY_VALUE_SHIFT) | length;
  const uint32_t slot = symbol - values->firstSlot;
  return ((values->slots->base[slot] + values->offset) << HUFF_ENTRY_VALUE_SHIFT) |
         (uint32_t(values->slots->bits[slot]) << HUFF_ENTRY_EXTRA_SHIFT) | length;
}

// The search gives length L to the values from limit[L-1] up to limit[L]. Each bound of a
// length up to HUFF_QUICK_BITS is a multiple of 2^QUICK_SHIFT (or the cap 0xFFFF, above
// every value the search sees), so the top bits alone decide those lengths and their index.
static void buildQuickTable(HuffTable* table, const HuffSymbolValues* values) {
  uint32_t length = 1;
  for (uint32_t top = 0; top < (1u << HUFF_QUICK_BITS); ++top) {
    const uint32_t value = top << QUICK_SHIFT;
    while (length <= HUFF_QUICK_BITS && value >= table->limit[length]) ++length;
    uint32_t quick = 0;
    uint32_t entry = 0;
    if (length <= HUFF_QUICK_BITS) {
      const uint32_t symbol = symbolOf(table, value, length);
      quick = (symbol << HUFF_QUICK_SYMBOL_SHIFT) | length;
      if (values != nullptr) entry = huffEntry(values, symbol, length);
    }
    table->quick[top] = static_cast<uint16_t>(quick);
    table->entries[top] = entry;
  }
}

// For a code that is not over-full the same lookup comes symbol by symbol: in canonical order
// each code of length L up to HUFF_QUICK_BITS covers the next 2^(HUFF_QUICK_BITS - L) top
// values, and the values past the short codes belong to longer ones. Real streams send such
// codes, and small files send many, so this is the way most tables are built.
static void fillQuickTable(HuffTable* table, const uint32_t* lengthCount, const HuffSymbolValues* values) {
  uint32_t top = 0;
  for (uint32_t length = 1; length <= HUFF_QUICK_BITS; ++length) {
    const uint32_t span = 1u << (HUFF_QUICK_BITS - length);
    const uint32_t end = table->firstIndex[length] + lengthCount[length];
    for (uint32_t index = table->firstIndex[length]; index < end; ++index) {
      const uint32_t symbol = table->symbols[index];
      const uint16_t quick = static_cast<uint16_t>((symbol << HUFF_QUICK_SYMBOL_SHIFT) | length);
      const uint32_t entry = values != nullptr ? huffEntry(values, symbol, length) : 0;
      for (uint32_t i = 0; i < span; ++i) {
        table->quick[top + i] = quick;
        table->entries[top + i] = entry;
      }
      top += span;
    }
  }
  for (; top < (1u << HUFF_QUICK_BITS); ++top) {
    table->quick[top] = 0;
    table->entries[top] = 0;
  }
}

void buildHuffTable(HuffTable* table, const uint8_t* lengths, uint32_t count, const HuffSymbolValues* values) {
  uint32_t lengthCount[HUFF_MAX_LENGTH + 1] = {};
  for (uint32_t i = 0; i < count; ++i) ++lengthCount[lengths[i] & HUFF_MAX_LENGTH];
  lengthCount[0] = 0;

  // Codes of length L follow those of length L-1 doubled; the bound of length L is the first
  // code past them, shifted to the top of 16 bits. A complete code ends at 0x10000, which is
  // capped so it fits 16 bits; the look-ahead's lowest bit is cleared to stay below the cap.
  uint32_t code = 0;
  table->limit[0] = 0;
  table->firstIndex[0] = 0;
  for (uint32_t length = 1; length <= HUFF_MAX_LENGTH; ++length) {
    code = (code + lengthCount[length]) * 2;
    const uint32_t limit = code << (HUFF_MAX_LENGTH - length);
    table->limit[length] = limit < 0xFFFF ? limit : 0xFFFF;
    table->firstIndex[length] = table->firstIndex[length - 1] + lengthCount[length - 1];
  }

  uint32_t next[HUFF_MAX_LENGTH + 1];
  for (uint32_t length = 0; length <= HUFF_MAX_LENGTH; ++length) {
    next[length] = table->firstIndex[length];
  }
  for (uint32_t i = 0; i < HUFF_MAX_SYMBOLS; ++i) table->symbols[i] = 0;
  for (uint32_t symbol = 0; symbol < count; ++symbol) {
    const uint32_t length = lengths[symbol] & HUFF_MAX_LENGTH;
    if (length != 0) table->symbols[next[length]++] = static_cast<uint16_t>(symbol);
  }
  table->symbolCount = count;
  // code is now the codes' share of the whole code space times 2^16.
  if (code <= 0x10000) {
    fillQuickTable(table, lengthCount, values);
  } else {
    buildQuickTable(table, values);
  }
}

uint32_t decodeLongHuffSymbol(const HuffTable* table, uint32_t bits16, uint32_t* length) {
  const uint32_t value = bits16 & 0xFFFE;
  // The smallest length 1..14 whose bound lies above the value, else 15. The quick lookup
  // has ruled out the lengths it covers, and the few longer codes are rare enough for a
  // plain walk.
  uint32_t low = HUFF_QUICK_BITS + 1;
  while (low < HUFF_MAX_LENGTH && value >= table->limit[low]) ++low;
  *length = low;
  return symbolOf(table, value, low);
}

uint32_t decodeLongHuffEntry(const HuffTable* table, uint32_t bits16, const HuffSymbolValues* values) {
  uint32_t length;
  const uint32_t symbol = decodeLongHuffSymbol(table, bits16, &length);
  return huffEntry(values, symbol, length);
}
