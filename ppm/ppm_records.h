// The context model's records as they lie in its arena, read and written through offsets.
// Fields are copied byte-wise (the compiler makes single moves of them) because records of
// different kinds overlap: a one-symbol context keeps its symbol state where a larger one
// keeps its frequency sum and state array.
//
// Context (one unit): number of symbols u16; then either the frequency sum u16 and the
// state array's offset u32, or the one symbol's state; the suffix context's offset u32.
// Symbol state (6 bytes): symbol u8, frequency u8, successor u32. A successor below the
// units area is a position in the text, not yet a context.
#pragma once

#include "base/types.h"

const uint32_t PPM_STATE_SIZE = 6;
const uint32_t PPM_CONTEXT_SIZE = 12;

inline uint32_t load16(const uint8_t* p) {
  uint16_t v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
inline void store16(uint8_t* p, uint32_t value) {
  const uint16_t v = uint16_t(value);
  __builtin_memcpy(p, &v, sizeof v);
}
inline void store32(uint8_t* p, uint32_t value) { __builtin_memcpy(p, &value, sizeof value); }

// Field positions inside the records.
const uint32_t CONTEXT_NUM_STATS = 0;
const uint32_t CONTEXT_SUM = 2;
const uint32_t CONTEXT_ONE_STATE = 2;
const uint32_t CONTEXT_STATS = 4;
const uint32_t CONTEXT_SUFFIX = 8;
const uint32_t STATE_SYMBOL = 0;
const uint32_t STATE_FREQ = 1;
const uint32_t STATE_SUCCESSOR = 2;

static_assert(CONTEXT_ONE_STATE + STATE_SUCCESSOR == CONTEXT_STATS, "the one state's successor overlays the array");
static_assert(CONTEXT_SUFFIX + 4 == PPM_CONTEXT_SIZE && 2 * PPM_STATE_SIZE == 12, "records fill whole units");

// A view of the arena's records; m is the arena's memory.
struct PpmRecords {
  uint8_t* m;

  uint32_t numStats(uint32_t c) const { return load16(m + c + CONTEXT_NUM_STATS); }
  void setNumStats(uint32_t c, uint32_t v) const { store16(m + c + CONTEXT_NUM_STATS, v); }
  uint32_t sum(uint32_t c) const { return load16(m + c + CONTEXT_SUM); }
  void setSum(uint32_t c, uint32_t v) const { store16(m + c + CONTEXT_SUM, v); }
  uint32_t stats(uint32_t c) const { return load32(m + c + CONTEXT_STATS); }
  void setStats(uint32_t c, uint32_t v) const { store32(m + c + CONTEXT_STATS, v); }
  uint32_t suffix(uint32_t c) const { return load32(m + c + CONTEXT_SUFFIX); }
  void setSuffix(uint32_t c, uint32_t v) const { store32(m + c + CONTEXT_SUFFIX, v); }
  static uint32_t oneState(uint32_t c) { return c + CONTEXT_ONE_STATE; }

  uint32_t symbol(uint32_t s) const { return m[s + STATE_SYMBOL]; }
  void setSymbol(uint32_t s, uint32_t v) const { m[s + STATE_SYMBOL] = uint8_t(v); }
  uint32_t freq(uint32_t s) const { return m[s + STATE_FREQ]; }
  void setFreq(uint32_t s, uint32_t v) const { m[s + STATE_FREQ] = uint8_t(v); }
  uint32_t successor(uint32_t s) const { return load32(m + s + STATE_SUCCESSOR); }
  void setSuccessor(uint32_t s, uint32_t v) const { store32(m + s + STATE_SUCCESSOR, v); }

  void copyState(uint32_t to, uint32_t from) const { __builtin_memmove(m + to, m + from, PPM_STATE_SIZE); }
  void swapStates(uint32_t a, uint32_t b) const {
    uint8_t t[PPM_STATE_SIZE];
    __builtin_memcpy(t, m + a, PPM_STATE_SIZE);
    __builtin_memcpy(m + a, m + b, PPM_STATE_SIZE);
    __builtin_memcpy(m + b, t, PPM_STATE_SIZE);
  }
};
