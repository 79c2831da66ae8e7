// The carry-less multiplication path of crcUpdate, for x86 processors with PCLMULQDQ.
// Only crc32.cpp calls it; other architectures get a stub that is never taken.
#pragma once

#include "base/types.h"

// The folding path starts with one whole 64-byte stride; from that length on it is already
// faster than the tables despite its fixed cost (combining the lanes, the final reduction).
const size_t CRC_FOLD_MINIMUM = 64;

// crcUpdate for length >= CRC_FOLD_MINIMUM; only valid when crcUsesCarrylessMultiply().
uint32_t crcUpdateFolding(uint32_t crc, const uint8_t* data, size_t length);
