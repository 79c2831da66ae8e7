// Canonical decode tables and the fixed slot tables of the LZ code.
#include "unpack/huffman_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "unpack/lz_tables.h"

namespace {

struct CodeCase {
  uint32_t bits16;  // look-ahead, first bit in bit 15
  uint32_t symbol;
  uint32_t length;
};

// Lengths {2, 1, 3, 3} give the canonical codes 1 -> 0, 0 -> 10, 2 -> 110, 3 -> 111.
TEST(HuffTable, DecodesTheCanonicalCodesOfACompleteCode) {
  const uint8_t lengths[] = {2, 1, 3, 3, 0, 0};
  HuffTable table;
  buildHuffTable(&table, lengths, 6);
  EXPECT_EQ(table.limit[1], 0x8000u);
  EXPECT_EQ(table.limit[2], 0xC000u);
  EXPECT_EQ(table.limit[3], 0xFFFFu);  // 0x10000 capped
  EXPECT_EQ(table.firstIndex[2], 1u);
  EXPECT_EQ(table.firstIndex[3], 2u);
  const CodeCase cases[] = {
      {0x0000, 1, 1}, {0x7FFF, 1, 1}, {0x8000, 0, 2}, {0xBFFF, 0, 2},
      {0xC000, 2, 3}, {0xDFFF, 2, 3}, {0xE000, 3, 3}, {0xFFFF, 3, 3},
  };
  for (const CodeCase& c : cases) {
    uint32_t length = 0;
    EXPECT_EQ(decodeHuffSymbol(&table, c.bits16, &length), c.symbol) << std::hex << c.bits16;
    EXPECT_EQ(length, c.length) << std::hex << c.bits16;
  }
}

// Symbol k < 15 has length k + 1 (k ones, then a zero); symbol 15 is fifteen ones.
TEST(HuffTable, DecodesCodesOfEveryLengthUpToFifteen) {
  uint8_t lengths[16];
  for (int k = 0; k < 15; ++k) lengths[k] = uint8_t(k + 1);
  lengths[15] = 15;
  HuffTable table;
  buildHuffTable(&table, lengths, 16);
  for (uint32_t k = 0; k < 16; ++k) {
    const uint32_t ones = k < 15 ? k : 15;
    const uint32_t bits16 = (0xFFFFu << (16 - ones)) & 0xFFFF;  // then zeros
    uint32_t length = 0;
    EXPECT_EQ(decodeHuffSymbol(&table, bits16, &length), k);
    EXPECT_EQ(length, k < 15 ? k + 1 : 15u);
  }
}

TEST(HuffTable, SymbolsOfOneLengthAreOrderedByNumber) {
  const uint8_t lengths[] = {3, 0, 3, 2, 3, 2, 3};  // 3, 5 -> 00, 01; 0, 2, 4, 6 -> 100..111
  HuffTable table;
  buildHuffTable(&table, lengths, 7);
  const uint32_t expected[] = {3, 5, 0, 2, 4, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(table.symbols[i], expected[i]);
}

TEST(HuffTable, EmptyCodeGivesSymbolZeroWithFifteenBits) {
  const uint8_t lengths[LZ_DISTANCE_SLOTS] = {};
  HuffTable table;
  buildHuffTable(&table, lengths, LZ_DISTANCE_SLOTS);
  for (uint32_t bits16 : {0x0000u, 0x1234u, 0xFFFFu}) {
    uint32_t length = 0;
    EXPECT_EQ(decodeHuffSymbol(&table, bits16, &length), 0u);
    EXPECT_EQ(length, 15u);
  }
}

// Corrupt streams send over- and under-full codes; decoding must stay inside the alphabet.
TEST(HuffTable, AnyLengthsDecodeInsideTheAlphabet) {
  std::mt19937 random(29);
  for (int round = 0; round < 2000; ++round) {
    const uint32_t count = 1 + random() % HUFF_MAX_SYMBOLS;
    uint8_t lengths[HUFF_MAX_SYMBOLS];
    const uint32_t maxLength = 1 + random() % 15;
    for (uint32_t i = 0; i < count; ++i) lengths[i] = uint8_t(random() % (maxLength + 1));
    HuffTable table;
    buildHuffTable(&table, lengths, count);
    for (int probe = 0; probe < 64; ++probe) {
      uint32_t length = 0;
      const uint32_t symbol = decodeHuffSymbol(&table, random() & 0xFFFF, &length);
      ASSERT_LT(symbol, count);
      ASSERT_GE(length, 1u);
      ASSERT_LE(length, 15u);
    }
  }
}

// The decoding rule written out plainly: the smallest length 1..14 whose bound lies above the
// look-ahead (lowest bit cleared), else 15; the index past the alphabet gives symbol 0.
uint32_t searchByBounds(const uint8_t* lengths, uint32_t count, uint32_t bits16, uint32_t* length) {
  uint32_t perLength[16] = {};
  for (uint32_t i = 0; i < count; ++i) ++perLength[lengths[i]];
  perLength[0] = 0;
  uint32_t limit[16] = {};
  uint32_t first[16] = {};
  uint32_t code = 0;
  for (uint32_t l = 1; l <= 15; ++l) {
    code = (code + perLength[l]) * 2;
    limit[l] = std::min<uint32_t>(code << (15 - l), 0xFFFF);
    first[l] = first[l - 1] + perLength[l - 1];
  }
  std::vector<uint32_t> sorted;
  for (uint32_t l = 1; l <= 15; ++l) {
    for (uint32_t symbol = 0; symbol < count; ++symbol) {
      if (lengths[symbol] == l) sorted.push_back(symbol);
    }
  }
  const uint32_t value = bits16 & 0xFFFE;
  uint32_t l = 1;
  while (l < 15 && value >= limit[l]) ++l;
  *length = l;
  const uint32_t index = first[l] + ((value - limit[l - 1]) >> (16 - l));
  return index < count && index < sorted.size() ? sorted[index] : 0;
}

// Every look-ahead decodes as the plain rule says, for codes the first lookup holds whole,
// codes longer than it, and the odd ones corrupt or degenerate streams send.
TEST(HuffTable, LookupAgreesWithTheBoundsForEveryLookAhead) {
  struct LengthsCase {
    const char* name;
    std::vector<uint8_t> lengths;
  };
  std::vector<LengthsCase> cases = {
      {"one code of length 1", {0, 1, 0}},
      {"one code of length 15", {0, 0, 15, 0}},
      {"all lengths zero", std::vector<uint8_t>(20, 0)},
      {"a complete code of lengths 1 to 15", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}},
      {"long codes only", {11, 11, 12, 13, 14, 15, 15}},
      {"over-full", {1, 1, 1, 2, 10, 11}},
      {"under-full with a long tail", {2, 0, 10, 11, 15}},
  };
  // A main code with most symbols at 9-12 bits and a few at 15, like real data.
  std::vector<uint8_t> mainLike(HUFF_MAX_SYMBOLS);
  for (uint32_t i = 0; i < HUFF_MAX_SYMBOLS; ++i) mainLike[i] = uint8_t(i < 8 ? 6 : i < 200 ? 9 : i < 280 ? 12 : 15);
  cases.push_back({"main-like", mainLike});
  std::mt19937 random(36);
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> lengths(1 + random() % HUFF_MAX_SYMBOLS);
    for (uint8_t& length : lengths) length = uint8_t(random() % 16);
    cases.push_back({"random", lengths});
  }
  // Random lengths are nearly always over-full; real streams send complete codes, and some
  // send codes with a gap. Complete ones grow by splitting a random leaf in two, then take
  // symbols with gaps of unused ones between them; every other one loses a leaf.
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> leaves = {1, 1};
    const uint32_t wanted = 2 + random() % (HUFF_MAX_SYMBOLS - 1);
    while (leaves.size() < wanted) {
      const size_t leaf = random() % leaves.size();
      if (leaves[leaf] == 15) continue;
      leaves[leaf]++;
      leaves.push_back(leaves[leaf]);
    }
    if (round % 2 == 1) leaves.erase(leaves.begin() + random() % leaves.size());
    std::vector<uint8_t> lengths(leaves.size() + random() % 8, 0);
    size_t next = 0;
    for (uint8_t& length : lengths) {
      if (next < leaves.size() && random() % 8 != 0) length = leaves[next++];
    }
    for (uint8_t& length : lengths) {
      if (length == 0 && next < leaves.size()) length = leaves[next++];
    }
    cases.push_back({round % 2 == 1 ? "random under-full" : "random complete", lengths});
  }
  for (const LengthsCase& c : cases) {
    HuffTable table;
    const uint32_t count = uint32_t(c.lengths.size());
    buildHuffTable(&table, c.lengths.data(), count);
    for (uint32_t bits16 = 0; bits16 <= 0xFFFF; ++bits16) {
      uint32_t length = 0;
      uint32_t expectedLength = 0;
      const uint32_t symbol = decodeHuffSymbol(&table, bits16, &length);
      ASSERT_EQ(symbol, searchByBounds(c.lengths.data(), count, bits16, &expectedLength))
          << c.name << " " << std::hex << bits16;
      ASSERT_EQ(length, expectedLength) << c.name << " " << std::hex << bits16;
    }
  }
}

TEST(LzSlotTables, LengthSlotsMatchTheFormat) {
  const uint32_t bases[LZ_LENGTH_SLOTS] = {0,  1,  2,  3,  4,  5,  6,   7,   8,   10,
                                           12, 14, 16, 20, 24, 28, 32,  40,  48,  56,
                                           64, 80, 96, 112, 128, 160, 192, 224};
  for (uint32_t slot = 0; slot < LZ_LENGTH_SLOTS; ++slot) {
    EXPECT_EQ(LZ_LENGTHS.base[slot], bases[slot]) << slot;
    EXPECT_EQ(LZ_LENGTHS.bits[slot], slot < 8 ? 0u : (slot - 8) / 4 + 1) << slot;
  }
}

TEST(LzSlotTables, DistanceSlotsMatchTheFormat) {
  struct SlotCase {
    uint32_t slot, base, bits;
  };
  const SlotCase cases[] = {
      {0, 0, 0},           {3, 3, 0},           {4, 4, 1},          {5, 6, 1},
      {6, 8, 2},           {10, 32, 4},         {15, 192, 6},       {32, 65536, 15},
      {33, 98304, 15},     {34, 131072, 16},    {47, 983040, 16},   {48, 1048576, 18},
      {59, 3932160, 18},
  };
  for (const SlotCase& c : cases) {
    EXPECT_EQ(LZ_DISTANCES.base[c.slot], c.base) << c.slot;
    EXPECT_EQ(LZ_DISTANCES.bits[c.slot], c.bits) << c.slot;
  }
  for (uint32_t slot = 1; slot < LZ_DISTANCE_SLOTS; ++slot) {
    EXPECT_EQ(LZ_DISTANCES.base[slot],
              LZ_DISTANCES.base[slot - 1] + (1u << LZ_DISTANCES.bits[slot - 1]));
  }
}

// A table's entries give, for every look-ahead, the length the symbol decode gives and the
// symbol's value: itself below the first slot, else the slot's base plus the offset, with the
// slot's extra bits. Codes longer than the lookup come from the search.
TEST(HuffTable, EntriesAgreeWithTheSymbolsForEveryLookAhead) {
  struct ValuesCase {
    const char* name;
    uint32_t count;
    HuffSymbolValues values;
  };
  const ValuesCase cases[] = {
      {"main code", 299, {271, &LZ_LENGTHS, 515}},
      {"distance slots", LZ_DISTANCE_SLOTS, {0, &LZ_DISTANCES, 1}},
      {"repeat lengths", LZ_LENGTH_SLOTS, {0, &LZ_LENGTHS, 2}},
  };
  std::mt19937 random(36);
  for (const ValuesCase& c : cases) {
    for (int round = 0; round < 40; ++round) {
      std::vector<uint8_t> lengths(c.count);
      const uint32_t maxLength = 1 + random() % 15;
      for (uint8_t& length : lengths) length = uint8_t(random() % (maxLength + 1));
      HuffTable table;
      buildHuffTable(&table, lengths.data(), c.count, &c.values);
      for (uint32_t bits16 = 0; bits16 < 0x10000; bits16 += 1 + random() % 7) {
        uint32_t length = 0;
        const uint32_t symbol = decodeHuffSymbol(&table, bits16, &length);
        uint32_t entry = table.entries[bits16 >> (16 - HUFF_QUICK_BITS)];
        if ((entry & HUFF_ENTRY_LENGTH_MASK) == 0) entry = decodeLongHuffEntry(&table, bits16, &c.values);
        const bool isSlot = symbol >= c.values.firstSlot;
        const uint32_t slot = symbol - c.values.firstSlot;
        const uint32_t value = isSlot ? c.values.slots->base[slot] + c.values.offset : symbol;
        const uint32_t extra = isSlot ? c.values.slots->bits[slot] : 0;
        ASSERT_EQ(entry & HUFF_ENTRY_LENGTH_MASK, length) << c.name << " " << bits16;
        ASSERT_EQ((entry >> HUFF_ENTRY_EXTRA_SHIFT) & HUFF_ENTRY_EXTRA_MASK, extra) << c.name << " " << bits16;
        ASSERT_EQ(entry >> HUFF_ENTRY_VALUE_SHIFT, value) << c.name << " " << bits16;
      }
    }
  }
}

}  // namespace
