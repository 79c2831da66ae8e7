// The forward AES-128 cipher, table-driven like the decryptor, built from the shared S-box,
// and the salt source of the writer.
#include "pack/aes_encryptor.h"

#include <exception>
#include <random>

#include "crypt/crypt_common.h"

namespace {

// MixColumns multiplies a column by (2, 1, 1, 3) in its rows; multiplying by 2 drops the top
// bit and folds in the low bits of the reduction polynomial.
const uint8_t AES_REDUCTION = 0x1B;

// S-box followed by MixColumns, in the four byte rotations.
struct EncryptTables {
  // round[k][x] is round[0][x] rotated right by 8k bits, so a single lookup per state byte gives
  // its S-box and MixColumns contribution for any row.
  uint32_t round[4][256];
};

uint8_t timesTwo(uint8_t value) {
  // Example: 0x57 gives 0xAE; 0x80 shifts to 0x00 and folds in 0x1B.
  return uint8_t((value << 1) ^ ((value & 0x80) != 0 ? AES_REDUCTION : 0));
}

EncryptTables buildEncryptTables() {
  // The S-box read below comes from aesTables, so it must be filled first.
  aesBuildTables();
  EncryptTables tables;
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = aesTables.sbox[x];
    const uint8_t twice = timesTwo(s);
    // Row 0's column from top byte down is (2s, s, s, 3s); 3s is twice ^ s.
    const uint32_t word = uint32_t(twice) << 24 | uint32_t(s) << 16 | uint32_t(s) << 8 | uint8_t(twice ^ s);
    for (int k = 0; k < 4; ++k) tables.round[k][x] = k == 0 ? word : aesRotateRight(word, 8 * k);
  }
  return tables;
}

const EncryptTables& encryptTables() {
  // Built once, on first use, and shared by every block encryption.
  static const EncryptTables tables = buildEncryptTables();
  return tables;
}

// One column of an inner round: ShiftRows takes row r from column c + r.
inline uint32_t roundColumn(const EncryptTables& t, uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3,
                            uint32_t key) {
  // Callers pass the state columns rotated by the output column, which applies ShiftRows, and the
  // four lookups are combined with that column's round key.
  return t.round[0][aesByte(s0, 0)] ^ t.round[1][aesByte(s1, 1)] ^ t.round[2][aesByte(s2, 2)] ^
         t.round[3][aesByte(s3, 3)] ^ key;
}

// The final round has no MixColumns, so the plain S-box bytes are packed in row order before the
// round key is added.
inline uint32_t lastRoundColumn(uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3, uint32_t key) {
  const uint8_t* const sbox = aesTables.sbox;
  return (uint32_t(sbox[aesByte(s0, 0)]) << 24 | uint32_t(sbox[aesByte(s1, 1)]) << 16 |
          uint32_t(sbox[aesByte(s2, 2)]) << 8 | sbox[aesByte(s3, 3)]) ^ key;
}

void encryptBlock(const uint32_t roundKeys[AES_ROUNDS + 1][AES_COLUMNS], uint32_t block[AES_COLUMNS]) {
  const EncryptTables& t = encryptTables();
  // The first round key is added before the full rounds; the last key is used by the final round
  // after the loop.
  uint32_t s0 = block[0] ^ roundKeys[0][0];
  uint32_t s1 = block[1] ^ roundKeys[0][1];
  uint32_t s2 = block[2] ^ roundKeys[0][2];
  uint32_t s3 = block[3] ^ roundKeys[0][3];
  for (int round = 1; round < AES_ROUNDS; ++round) {
    const uint32_t* const key = roundKeys[round];
    const uint32_t t0 = roundColumn(t, s0, s1, s2, s3, key[0]);
    const uint32_t t1 = roundColumn(t, s1, s2, s3, s0, key[1]);
    const uint32_t t2 = roundColumn(t, s2, s3, s0, s1, key[2]);
    const uint32_t t3 = roundColumn(t, s3, s0, s1, s2, key[3]);
    // Temporaries are needed because every new column reads all four old ones.
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  const uint32_t* const last = roundKeys[AES_ROUNDS];
  block[0] = lastRoundColumn(s0, s1, s2, s3, last[0]);
  block[1] = lastRoundColumn(s1, s2, s3, s0, last[1]);
  block[2] = lastRoundColumn(s2, s3, s0, s1, last[2]);
  block[3] = lastRoundColumn(s3, s0, s1, s2, last[3]);
}

// Asks for the file source by name first; where that name means nothing (Windows) the
// library's default source is the system generator.
const char* const URANDOM_TOKEN = "/dev/urandom";

void fillRandom(std::random_device& device, uint8_t* bytes, size_t count) {
  // Each device() call gives 32 bits, stored low byte first; with count 6, the second word's low
  // two bytes fill bytes 4 and 5 and its upper two are dropped.
  for (size_t i = 0; i < count; i += 4) {
    const uint32_t word = device();
    for (size_t b = 0; b < 4 && i + b < count; ++b) bytes[i + b] = uint8_t(word >> (8 * b));
  }
}

}  // namespace

void setupEncryptor(AesEncryptor* cipher, const uint8_t key[AES_KEY_SIZE], const uint8_t iv[AES_BLOCK_SIZE]) {
  aesBuildTables();
  // The chain starts as the IV, so the first block is XORed with it.
  for (int i = 0; i < AES_BLOCK_SIZE; ++i) cipher->chain[i] = iv[i];
  aesExpandKey(key, cipher->roundKeys);
}

void setEncryptionKey(AesEncryptor* cipher, const char* password, const uint8_t* salt, bool newScheme) {
  uint8_t key[AES_KEY_SIZE];
  uint8_t iv[AES_BLOCK_SIZE];
  // The context keeps its own expanded keys and chain, so the local key and IV are wiped right
  // after setup.
  getPasswordKey(&keyCache, password, salt, newScheme, key, iv);
  setupEncryptor(cipher, key, iv);
  wipeSecret(key, sizeof(key));
  wipeSecret(iv, sizeof(iv));
}

// CBC: each plaintext block is XORed into the previous ciphertext block before encryption. A block
// is read in full before its output is stored, which lets input and output coincide. Length 40
// gives 2 blocks: 32 is returned and the last 8 bytes are ignored.
size_t encryptCbc(AesEncryptor* cipher, const uint8_t* input, size_t length, uint8_t* output) {
  const size_t blocks = length / AES_BLOCK_SIZE;
  uint32_t chain[AES_COLUMNS];
  for (int i = 0; i < AES_COLUMNS; ++i) chain[i] = aesLoadWord(cipher->chain + 4 * i);
  for (size_t n = 0; n < blocks; ++n) {
    const uint8_t* const from = input + n * AES_BLOCK_SIZE;
    uint8_t* const to = output + n * AES_BLOCK_SIZE;
    for (int i = 0; i < AES_COLUMNS; ++i) chain[i] ^= aesLoadWord(from + 4 * i);
    encryptBlock(cipher->roundKeys, chain);
    for (int i = 0; i < AES_COLUMNS; ++i) aesStoreWord(to + 4 * i, chain[i]);
  }
  // Saving the last ciphertext block lets the next call continue the same chain.
  for (int i = 0; i < AES_COLUMNS; ++i) aesStoreWord(cipher->chain + 4 * i, chain[i]);
  return blocks * AES_BLOCK_SIZE;
}

void wipeEncryptor(AesEncryptor* cipher) { wipeSecret(cipher, sizeof(*cipher)); }

bool makeRandomSalt(uint8_t salt[CRYPT_SALT_SIZE]) {
  try {
    // Constructing with an unsupported token, or reading from the device, may throw; the library's
    // default source is then tried instead.
    std::random_device device(URANDOM_TOKEN);
    fillRandom(device, salt, CRYPT_SALT_SIZE);
    return true;
  } catch (const std::exception&) {
  }
  try {
    std::random_device device;
    fillRandom(device, salt, CRYPT_SALT_SIZE);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
