// Constants, limits and index rules of the context model (variant H's values).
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

// 8 for symbols with one of the top two bits set, else 0.
inline uint32_t ppmHighBits(uint32_t symbol) { return symbol >= 0x40 ? 8 : 0; }

// The column offset of a binary context by its suffix's symbol count - 1 (taken modulo 256).
inline uint32_t ppmBinaryColumn(uint32_t suffixCountLess1) {
  const uint32_t n = suffixCountLess1 & 0xFF;
  return n == 0 ? 0 : n == 1 ? 2 : n < 11 ? 4 : 6;
}

// Fills rows[256], the escape estimate's row by the number of unmasked symbols - 1: the
// first three counts have rows of their own, and from 3 on each row v serves v - 2 counts.
// Filled when a model starts rather than kept as a constant: the loop is smaller than the table.
void ppmFillSeeRows(uint8_t* rows);

// Initial escape probabilities of binary contexts, by the column's low three bits.
constexpr uint16_t PPM_INIT_BIN_ESC[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};
// The initial escape of a context that gains its second symbol, by binary probability >> 10.
constexpr uint8_t PPM_EXP_ESCAPE[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
