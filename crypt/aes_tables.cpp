// Builds the AES tables from arithmetic in GF(2^8) and expands keys.
#include "crypt/aes_tables.h"

AesTables aesTables;

namespace {

// GF(2^8) is reduced by x^8 + x^4 + x^3 + x + 1; multiplying by x drops the top bit and
// folds in these low bits.
const uint8_t AES_REDUCTION = 0x1B;
// 3 (x + 1) generates the multiplicative group, so its powers give exp and log tables.
const int AES_GROUP_ORDER = 255;
// The affine map that ends the S-box adds this constant (and maps the zero byte to it).
const uint8_t AES_AFFINE_CONSTANT = 0x63;
// Inverse MixColumns coefficients, in the order they enter a column from row 0.
const uint8_t INVERSE_MIX[4] = {0x0E, 0x09, 0x0D, 0x0B};

struct FieldTables {
  uint8_t power[AES_GROUP_ORDER];
  uint8_t logarithm[256];
};

uint8_t timesX(uint8_t value) {
  return uint8_t((value << 1) ^ ((value & 0x80) != 0 ? AES_REDUCTION : 0));
}

void buildFieldTables(FieldTables* field) {
  uint8_t value = 1;
  for (int i = 0; i < AES_GROUP_ORDER; ++i) {
    field->power[i] = value;
    field->logarithm[value] = uint8_t(i);
    value = uint8_t(value ^ timesX(value));
  }
}

uint8_t multiply(const FieldTables& field, uint8_t a, uint8_t b) {
  if (a == 0 || b == 0) return 0;
  return field.power[(field.logarithm[a] + field.logarithm[b]) % AES_GROUP_ORDER];
}

uint8_t rotateByte(uint8_t x, int n) { return uint8_t((x << n) | (x >> (8 - n))); }

uint8_t substitute(const FieldTables& field, int x) {
  const uint8_t inverse =
      x == 0 ? 0 : field.power[(AES_GROUP_ORDER - field.logarithm[x]) % AES_GROUP_ORDER];
  return uint8_t(inverse ^ rotateByte(inverse, 1) ^ rotateByte(inverse, 2) ^
                 rotateByte(inverse, 3) ^ rotateByte(inverse, 4) ^ AES_AFFINE_CONSTANT);
}

uint32_t inverseMixColumn(const FieldTables& field, uint8_t x) {
  uint32_t word = 0;
  for (int row = 0; row < 4; ++row) word = word << 8 | multiply(field, INVERSE_MIX[row], x);
  return word;
}

}  // namespace

void aesBuildTables() {
  if (aesTables.sbox[0] != 0) return;
  FieldTables field;
  buildFieldTables(&field);
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = substitute(field, x);
    aesTables.inverseSbox[s] = uint8_t(x);
    aesTables.sbox[x] = s;
  }
  for (int x = 0; x < 256; ++x) {
    const uint32_t word = inverseMixColumn(field, aesTables.inverseSbox[x]);
    for (int k = 0; k < 4; ++k) aesTables.decryptRound[k][x] = k == 0 ? word : aesRotateRight(word, 8 * k);
  }
  uint8_t constant = 1;
  for (int i = 0; i < AES_ROUND_CONSTANT_COUNT; ++i) {
    aesTables.roundConstants[i] = constant;
    constant = timesX(constant);
  }
}

void aesExpandKey(const uint8_t key[AES_KEY_SIZE], uint32_t roundKeys[AES_ROUNDS + 1][AES_COLUMNS]) {
  for (int i = 0; i < AES_COLUMNS; ++i) roundKeys[0][i] = aesLoadWord(key + 4 * i);
  const uint8_t* const sbox = aesTables.sbox;
  for (int i = AES_COLUMNS; i < (AES_ROUNDS + 1) * AES_COLUMNS; ++i) {
    uint32_t temp = roundKeys[(i - 1) / AES_COLUMNS][(i - 1) % AES_COLUMNS];
    if (i % AES_COLUMNS == 0) {
      // RotWord, SubWord, then the round constant into the first byte.
      temp = uint32_t(sbox[aesByte(temp, 1)]) << 24 | uint32_t(sbox[aesByte(temp, 2)]) << 16 |
             uint32_t(sbox[aesByte(temp, 3)]) << 8 | sbox[aesByte(temp, 0)];
      temp ^= uint32_t(aesTables.roundConstants[i / AES_COLUMNS - 1]) << 24;
    }
    roundKeys[i / AES_COLUMNS][i % AES_COLUMNS] = roundKeys[i / AES_COLUMNS - 1][i % AES_COLUMNS] ^ temp;
  }
}
