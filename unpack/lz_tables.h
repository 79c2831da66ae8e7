// The fixed slot tables of the LZ code: each slot of a length or distance code stands for a
// base value plus a number of extra bits read from the stream. Computed at compile time.
#pragma once

#include "base/types.h"

const uint32_t LZ_LENGTH_SLOTS = 28;
const uint32_t LZ_DISTANCE_SLOTS = 60;
const uint32_t LZ_SHORT_SLOTS = 8;

struct LzSlotTable {
  uint32_t base[LZ_DISTANCE_SLOTS];
  uint8_t bits[LZ_DISTANCE_SLOTS];
};

// Builds slots whose bases follow each other without gaps: slotsPerBits[b] slots carry b
// extra bits, in order of b; a slot's base is the sum of 2^bits over the slots before it.
template <uint32_t N>
constexpr LzSlotTable makeSlotTable(const uint8_t (&slotsPerBits)[N]) {
  LzSlotTable table{};
  uint32_t slot = 0;
  uint32_t base = 0;
  for (uint32_t bits = 0; bits < N; ++bits) {
    for (uint32_t k = 0; k < slotsPerBits[bits]; ++k) {
      table.base[slot] = base;
      table.bits[slot] = static_cast<uint8_t>(bits);
      base += uint32_t(1) << bits;
      ++slot;
    }
  }
  return table;
}

constexpr uint8_t LZ_LENGTH_SLOTS_PER_BITS[] = {8, 4, 4, 4, 4, 4};
constexpr uint8_t LZ_DISTANCE_SLOTS_PER_BITS[] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                                  2, 2, 2, 2, 2, 2, 14, 0, 12};

// Match lengths (28 slots, bases 0..224, up to 5 extra bits) before the per-symbol offset.
inline constexpr LzSlotTable LZ_LENGTHS = makeSlotTable(LZ_LENGTH_SLOTS_PER_BITS);
// Long distances minus one (60 slots, up to 18 extra bits), covering 1 to 4 MiB.
inline constexpr LzSlotTable LZ_DISTANCES = makeSlotTable(LZ_DISTANCE_SLOTS_PER_BITS);

// Short distances minus one, for the length-2 matches of symbols 263-270.
constexpr uint8_t LZ_SHORT_BASES[LZ_SHORT_SLOTS] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr uint8_t LZ_SHORT_BITS[LZ_SHORT_SLOTS] = {2, 2, 3, 4, 5, 6, 6, 6};

static_assert(LZ_LENGTHS.base[LZ_LENGTH_SLOTS - 1] == 224 &&
                  LZ_LENGTHS.bits[LZ_LENGTH_SLOTS - 1] == 5,
              "the longest length slot reaches 224 + 31");
static_assert(LZ_DISTANCES.base[LZ_DISTANCE_SLOTS - 1] + (1u << 18) == 0x400000,
              "the distance slots end exactly at the window size");
