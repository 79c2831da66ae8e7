// The AES tables shared by the decryptor and by tul's encryptor: S-boxes, the combined
// inverse round tables and the round constants, computed on first use rather than stored in
// the program, plus the key expansion both directions start from. Words hold four state
// bytes of one column, the byte of row 0 in the high bits.
#pragma once

#include "base/types.h"

const int AES_BLOCK_SIZE = 16;
const int AES_KEY_SIZE = 16;
// AES-128: ten rounds, so eleven round keys of four words.
const int AES_ROUNDS = 10;
const int AES_COLUMNS = 4;
// The recurrence is run this far; AES-128 uses the first AES_ROUNDS values.
const int AES_ROUND_CONSTANT_COUNT = 30;

struct AesTables {
  uint8_t sbox[256];  // entry 0 is 0x63 once built, 0 before
  uint8_t inverseSbox[256];
  // Inverse S-box followed by inverse MixColumns (0x0E, 0x09, 0x0D, 0x0B), in the four
  // byte rotations, so one inverse round is sixteen lookups.
  uint32_t decryptRound[4][256];
  uint8_t roundConstants[AES_ROUND_CONSTANT_COUNT];
};

// Process-wide; zero until aesBuildTables has run.
extern AesTables aesTables;

// Builds the tables unless they exist. Cheap to call again.
void aesBuildTables();

// The FIPS-197 key expansion of a 16-byte key into round keys 0 to AES_ROUNDS. The tables
// must be built.
void aesExpandKey(const uint8_t key[AES_KEY_SIZE], uint32_t roundKeys[AES_ROUNDS + 1][AES_COLUMNS]);

inline uint32_t aesLoadWord(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline void aesStoreWord(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value >> 24);
  p[1] = uint8_t(value >> 16);
  p[2] = uint8_t(value >> 8);
  p[3] = uint8_t(value);
}

inline uint32_t aesRotateRight(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Byte `row` (0 = high) of a column word.
inline uint32_t aesByte(uint32_t word, int row) { return (word >> (24 - 8 * row)) & 0xFF; }
