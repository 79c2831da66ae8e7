// Turns a password and an optional 8-byte salt into the AES-128 key and IV of an encrypted
// item, by 262,144 rounds of SHA-1, and keeps the last four results so that an archive whose
// items share a salt (or have none) pays for the rounds once.
//
// Two schemes exist. They hash the same bytes in the same order; the older one (newScheme
// false) lets SHA-1 rewrite the password buffer it hashes again every round, which changes
// the result once the password and salt take more than 64 bytes as UTF-16 (more than 32
// characters without salt, 28 with). Archives name the scheme by version: 36 and above is
// the newer one.
//
// Readers call setCipherKey; tul's writer calls getPasswordKey (through
// pack/aes_encryptor.h). Passwords are narrow text in the ANSI code page (UTF-8 on POSIX);
// the key depends on their UTF-16 form, so the same characters give the same key on every
// system.
#pragma once

#include "base/types.h"
#include "crypt/aes_decryptor.h"

// A password takes at most 127 bytes and its terminator; longer ones are cut to 127 bytes.
const int PASSWORD_CAPACITY = 128;
// Salts are always this long.
const int CRYPT_SALT_SIZE = 8;
// Distinct (password, salt, scheme) results kept at once.
const int KEY_CACHE_SLOTS = 4;

struct KeyCacheEntry {
  uint8_t key[AES_KEY_SIZE];
  uint8_t iv[AES_BLOCK_SIZE];
  char password[PASSWORD_CAPACITY];  // empty in an unused entry, which never matches
  uint8_t hasSalt;
  uint8_t salt[CRYPT_SALT_SIZE];
  uint8_t newScheme;
};

struct KeyCache {
  KeyCacheEntry entries[KEY_CACHE_SLOTS];
  uint32_t nextSlot;  // written by the next store, round-robin
};

// The process-wide cache, zero at start. Kept for the whole run (clearKeyCache wipes it).
extern KeyCache keyCache;

// Sets cipher up for decrypting one item: key and IV of (password, salt, newScheme) from
// keyCache, derived and stored there on a miss. salt points to CRYPT_SALT_SIZE bytes or is
// null. With an empty (or null) password, or with noKey (data too old to be keyed), nothing
// happens and the cipher keeps its key and chain.
void setCipherKey(AesDecryptor* cipher, const char* password, const uint8_t* salt, bool newScheme,
                  bool noKey);

// Key and IV of (password, salt, newScheme) from cache, derived and stored on a miss. The
// password should not be empty: an empty one is derived every time, never cached.
void getPasswordKey(KeyCache* cache, const char* password, const uint8_t* salt, bool newScheme,
                    uint8_t key[AES_KEY_SIZE], uint8_t iv[AES_BLOCK_SIZE]);

// The entry that holds (password, salt, newScheme), or null. Entries are tried in order.
const KeyCacheEntry* findCachedKey(const KeyCache* cache, const char* password, const uint8_t* salt,
                                   bool newScheme);

// Wipes every entry and starts the round-robin again at slot 0.
void clearKeyCache(KeyCache* cache);

// The derivation without any cache, from narrow text (converted with the ANSI code page).
void deriveKey(const char* password, const uint8_t* salt, bool newScheme, uint8_t key[AES_KEY_SIZE],
               uint8_t iv[AES_BLOCK_SIZE]);

// The derivation from UTF-16 units (at most PASSWORD_CAPACITY - 1 are used).
void deriveKeyFromUnits(const WideChar* units, int count, const uint8_t* salt, bool newScheme,
                        uint8_t key[AES_KEY_SIZE], uint8_t iv[AES_BLOCK_SIZE]);
