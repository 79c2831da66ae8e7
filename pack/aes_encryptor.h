// AES-128 encryption in CBC mode for tul's archive writer: the mirror of
// crypt/aes_decryptor.h, keyed through the same password derivation and cache, and the
// random salts the writer gives each encrypted item.
//
//   uint8_t salt[CRYPT_SALT_SIZE];
//   if (!makeRandomSalt(salt)) ...;                        // no system generator
//   AesEncryptor cipher;
//   setEncryptionKey(&cipher, password, salt, true);      // per encrypted item
//   data.resize(paddedCipherSize(data.size()));           // whole blocks only
//   encryptInPlace(&cipher, data.data(), data.size());    // any number of calls
//   wipeEncryptor(&cipher);
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypt/aes_tables.h"
#include "crypt/key_derivation.h"

struct AesEncryptor {
  uint8_t chain[AES_BLOCK_SIZE];  // the IV after setup, then the last ciphertext block
  uint32_t roundKeys[AES_ROUNDS + 1][AES_COLUMNS];
};

// Keys the context and starts a new chain at iv.
void setupEncryptor(AesEncryptor* cipher, const uint8_t key[AES_KEY_SIZE], const uint8_t iv[AES_BLOCK_SIZE]);

// Keys the context from (password, salt or null, scheme) exactly as a reader will: through
// getPasswordKey and the process-wide key cache. Writers use newScheme true.
void setEncryptionKey(AesEncryptor* cipher, const char* password, const uint8_t* salt, bool newScheme);

// Encrypts the whole 16-byte blocks of input into output, continuing the chain, and returns
// the bytes encrypted; a shorter tail is neither read nor written. input and output may be
// the same buffer.
size_t encryptCbc(AesEncryptor* cipher, const uint8_t* input, size_t length, uint8_t* output);

inline size_t encryptInPlace(AesEncryptor* cipher, uint8_t* buffer, size_t length) {
  return encryptCbc(cipher, buffer, length, buffer);
}

// The size an encrypted item takes: length rounded up to whole cipher blocks. Readers
// decrypt whole blocks only, so the writer pads to this size before encrypting.
inline size_t paddedCipherSize(size_t length) {
  return (length + AES_BLOCK_SIZE - 1) / AES_BLOCK_SIZE * AES_BLOCK_SIZE;
}

// Clears the round keys and the chain.
void wipeEncryptor(AesEncryptor* cipher);

// Fills salt with CRYPT_SALT_SIZE bytes from the system's random source (/dev/urandom on
// POSIX, the system generator on Windows). False when no source is available.
bool makeRandomSalt(uint8_t salt[CRYPT_SALT_SIZE]);
