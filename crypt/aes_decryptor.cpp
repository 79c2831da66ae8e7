// Table-driven AES-128 decryption (the equivalent inverse cipher of FIPS-197) and the CBC
// chaining around it. The state is four column words, row 0 in the high byte. Where the
// processor has AES instructions, decryptCbc hands the blocks to aes_x86.cpp instead.
#include "crypt/aes_decryptor.h"

#include "crypt/aes_x86.h"
#include "crypt/crypt_common.h"

namespace {

// Inverse MixColumns of one key word. decryptRound[k][sbox[b]] is inverse MixColumns of b
// alone, so the round tables serve the key schedule too and no separate tables are needed.
uint32_t inverseMixWord(uint32_t word) {
  const uint8_t* const sbox = aesTables.sbox;
  return aesTables.decryptRound[0][sbox[aesByte(word, 0)]] ^
         aesTables.decryptRound[1][sbox[aesByte(word, 1)]] ^
         aesTables.decryptRound[2][sbox[aesByte(word, 2)]] ^
         aesTables.decryptRound[3][sbox[aesByte(word, 3)]];
}

// One column of an inner inverse round: InvShiftRows takes row r from column c - r.
inline uint32_t inverseRoundColumn(uint32_t s0, uint32_t s3, uint32_t s2, uint32_t s1, uint32_t key) {
  return aesTables.decryptRound[0][aesByte(s0, 0)] ^ aesTables.decryptRound[1][aesByte(s3, 1)] ^
         aesTables.decryptRound[2][aesByte(s2, 2)] ^ aesTables.decryptRound[3][aesByte(s1, 3)] ^ key;
}

// The last round has no MixColumns: inverse S-box bytes after InvShiftRows.
inline uint32_t lastRoundColumn(uint32_t s0, uint32_t s3, uint32_t s2, uint32_t s1, uint32_t key) {
  const uint8_t* const inverse = aesTables.inverseSbox;
  return (uint32_t(inverse[aesByte(s0, 0)]) << 24 | uint32_t(inverse[aesByte(s3, 1)]) << 16 |
          uint32_t(inverse[aesByte(s2, 2)]) << 8 | inverse[aesByte(s1, 3)]) ^ key;
}

// Decrypts the four words of block in place.
void decryptBlock(const uint32_t roundKeys[AES_ROUNDS + 1][AES_COLUMNS], uint32_t block[AES_COLUMNS]) {
  uint32_t s0 = block[0] ^ roundKeys[AES_ROUNDS][0];
  uint32_t s1 = block[1] ^ roundKeys[AES_ROUNDS][1];
  uint32_t s2 = block[2] ^ roundKeys[AES_ROUNDS][2];
  uint32_t s3 = block[3] ^ roundKeys[AES_ROUNDS][3];
  for (int round = AES_ROUNDS - 1; round > 0; --round) {
    const uint32_t* const key = roundKeys[round];
    const uint32_t t0 = inverseRoundColumn(s0, s3, s2, s1, key[0]);
    const uint32_t t1 = inverseRoundColumn(s1, s0, s3, s2, key[1]);
    const uint32_t t2 = inverseRoundColumn(s2, s1, s0, s3, key[2]);
    const uint32_t t3 = inverseRoundColumn(s3, s2, s1, s0, key[3]);
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  block[0] = lastRoundColumn(s0, s3, s2, s1, roundKeys[0][0]);
  block[1] = lastRoundColumn(s1, s0, s3, s2, roundKeys[0][1]);
  block[2] = lastRoundColumn(s2, s1, s0, s3, roundKeys[0][2]);
  block[3] = lastRoundColumn(s3, s2, s1, s0, roundKeys[0][3]);
}

}  // namespace

void aesInit(AesDecryptor* /*cipher*/) { aesBuildTables(); }

void aesSetup(AesDecryptor* cipher, const uint8_t key[AES_KEY_SIZE], const uint8_t iv[AES_BLOCK_SIZE]) {
  aesBuildTables();
  cipher->decrypting = 1;
  for (int i = 0; i < AES_BLOCK_SIZE; ++i) {
    cipher->key[i] = key[i];
    cipher->iv[i] = iv[i];
    cipher->chain[i] = iv[i];
  }
  aesExpandKey(key, cipher->roundKeys);
  for (int round = 1; round < AES_ROUNDS; ++round) {
    for (int column = 0; column < AES_COLUMNS; ++column) {
      cipher->roundKeys[round][column] = inverseMixWord(cipher->roundKeys[round][column]);
    }
  }
}

namespace {

// The table path for whole blocks; chain as in decryptCbc.
void decryptBlocksPortable(AesDecryptor* cipher, const uint8_t* input, int32_t blocks, uint8_t* output) {
  uint32_t previous[AES_COLUMNS];
  for (int i = 0; i < AES_COLUMNS; ++i) previous[i] = aesLoadWord(cipher->chain + 4 * i);
  for (int32_t n = 0; n < blocks; ++n) {
    const uint8_t* const from = input + n * AES_BLOCK_SIZE;
    uint8_t* const to = output + n * AES_BLOCK_SIZE;
    uint32_t ciphertext[AES_COLUMNS];
    uint32_t block[AES_COLUMNS];
    for (int i = 0; i < AES_COLUMNS; ++i) block[i] = ciphertext[i] = aesLoadWord(from + 4 * i);
    decryptBlock(cipher->roundKeys, block);
    // The ciphertext was read before the output is written, so in-place use is safe.
    for (int i = 0; i < AES_COLUMNS; ++i) {
      aesStoreWord(to + 4 * i, block[i] ^ previous[i]);
      previous[i] = ciphertext[i];
    }
  }
  for (int i = 0; i < AES_COLUMNS; ++i) aesStoreWord(cipher->chain + 4 * i, previous[i]);
}

int32_t decryptCbcWith(bool instructions, AesDecryptor* cipher, const uint8_t* input, int32_t length,
                       uint8_t* output) {
  CRYPT_REQUIRE(input != nullptr, CRYPT_REJECT_NO_INPUT, 0);
  CRYPT_REQUIRE(length > 0, CRYPT_REJECT_NO_LENGTH, 0);
  const int32_t blocks = length / AES_BLOCK_SIZE;
  if (instructions) {
    decryptBlocksWithInstructions(cipher, input, blocks, output);
  } else {
    decryptBlocksPortable(cipher, input, blocks, output);
  }
  return blocks * AES_BLOCK_SIZE;
}

}  // namespace

int32_t decryptCbc(AesDecryptor* cipher, const uint8_t* input, int32_t length, uint8_t* output) {
  return decryptCbcWith(aesUsesCpuInstructions(), cipher, input, length, output);
}

int32_t decryptCbcPortable(AesDecryptor* cipher, const uint8_t* input, int32_t length, uint8_t* output) {
  return decryptCbcWith(false, cipher, input, length, output);
}

void aesWipe(AesDecryptor* cipher) { wipeSecret(cipher, sizeof(*cipher)); }
