// AES-128 decryption in CBC mode for encrypted archive headers and file data. The owner (the
// archive reader, a packed stream) keeps one context, has the key derivation set it up
// before each encrypted item (setCipherKey in crypt/key_derivation.h), then passes the
// item's bytes through decryptInPlace in as many calls as it likes: the chain runs on from
// call to call until the next setup.
//
//   AesDecryptor cipher;
//   aesInit(&cipher);                                           // once, with the owner
//   setCipherKey(&cipher, password, salt, newScheme, false);    // per encrypted item
//   decryptInPlace(&cipher, buffer, length);                    // any number of times
//   aesWipe(&cipher);                                           // when the owner goes
#pragma once

#include "crypt/aes_tables.h"

struct AesDecryptor {
  uint32_t decrypting;  // 1 after aesSetup
  uint8_t chain[AES_BLOCK_SIZE];  // the IV after setup, then the last ciphertext block
  // The decryption key schedule: round keys 0 and 10 as expanded, 1 to 9 passed through
  // inverse MixColumns (the equivalent inverse cipher).
  uint32_t roundKeys[AES_ROUNDS + 1][AES_COLUMNS];
  uint8_t key[AES_KEY_SIZE];  // as last given to aesSetup
  uint8_t iv[AES_BLOCK_SIZE];
};

// Prepares a context: builds the process-wide tables on first use. Fields stay unset until
// aesSetup.
void aesInit(AesDecryptor* cipher);

// Keys the context and starts a new chain at iv. Normally called through setCipherKey.
void aesSetup(AesDecryptor* cipher, const uint8_t key[AES_KEY_SIZE], const uint8_t iv[AES_BLOCK_SIZE]);

// Decrypts the whole 16-byte blocks of input (length / 16 of them) into output, continuing
// the chain, and returns the bytes decrypted. Bytes past the last whole block are neither
// read nor written. Null input or length <= 0 returns 0 and changes nothing. input and
// output may be the same buffer (not otherwise overlapping).
// Uses the processor's AES instructions where it has them (aesUsesCpuInstructions).
int32_t decryptCbc(AesDecryptor* cipher, const uint8_t* input, int32_t length, uint8_t* output);

// decryptCbc through the lookup tables only, on every processor: the reference the AES
// instruction path is tested and measured against. Same contract as decryptCbc.
int32_t decryptCbcPortable(AesDecryptor* cipher, const uint8_t* input, int32_t length, uint8_t* output);

// True when this build and processor let decryptCbc use the AES instructions (with the same
// results as the tables).
bool aesUsesCpuInstructions();

// decryptCbc over one buffer: what the archive reader and the packed stream call.
inline void decryptInPlace(AesDecryptor* cipher, uint8_t* buffer, int32_t length) {
  decryptCbc(cipher, buffer, length, buffer);
}

// Clears key, IV, round keys and chain; the context needs aesSetup again before use.
void aesWipe(AesDecryptor* cipher);
