// Constant tables and limits of the context model (variant H's values). Built at compile
// time, so the module needs no constructor for them.
#pragma once

#include "base/types.h"

// Binary contexts code a probability out of 2^14.
const uint32_t PPM_BINARY_TOTAL_BITS = 14;
const uint32_t PPM_BINARY_TOTAL = 1u << PPM_BINARY_TOTAL_BITS;
// A symbol's frequency above this rescales its context.
const uint32_t PPM_MAX_FREQ = 124;
// Adaptation of binary probabilities and escape estimates: a period of 2^7 updates.
const uint32_t PPM_PERIOD_BITS = 7;
const uint32_t PPM_INTERVAL = 1u << PPM_PERIOD_BITS;
// The escape estimates start at a quarter of that precision and gain a bit per period.
const uint32_t PPM_SEE_INITIAL_SHIFT = PPM_PERIOD_BITS - 4;
const uint32_t PPM_SEE_INITIAL_COUNT = 4;
// Run lengths start this many steps below zero, at most; longer contexts start lower.
const int32_t PPM_MAX_RUN_START = 12;

struct PpmTables {
  uint8_t seeIndex[256];  // by the number of unmasked symbols - 1: the escape estimate's row
  uint8_t binaryIndex[256];  // by the suffix's symbol count - 1: a column offset
  uint8_t hiBits[256];  // 8 for symbols with one of the top two bits set
};

constexpr PpmTables makePpmTables() {
  PpmTables t{};
  uint32_t value = 0;
  uint32_t left = 1;
  uint32_t step = 1;
  for (uint32_t i = 0; i < 256; ++i) {
    if (i < 3) {
      t.seeIndex[i] = uint8_t(i);
      value = 3;
      continue;
    }
    t.seeIndex[i] = uint8_t(value);
    if (--left == 0) {
      left = ++step;
      ++value;
    }
  }
  for (uint32_t i = 0; i < 256; ++i) {
    t.binaryIndex[i] = uint8_t(i == 0 ? 0 : i == 1 ? 2 : i < 11 ? 4 : 6);
    t.hiBits[i] = uint8_t(i < 0x40 ? 0 : 8);
  }
  return t;
}

constexpr PpmTables PPM_TABLES = makePpmTables();
static_assert(PPM_TABLES.seeIndex[3] == 3 && PPM_TABLES.seeIndex[5] == 4 && PPM_TABLES.seeIndex[6] == 5,
              "each estimate row v from 3 on serves v - 2 counts");

// Initial escape probabilities of binary contexts, by the column's low three bits.
constexpr uint16_t PPM_INIT_BIN_ESC[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};
// The initial escape of a context that gains its second symbol, by binary probability >> 10.
constexpr uint8_t PPM_EXP_ESCAPE[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
