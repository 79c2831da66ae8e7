// The password key derivation and the key cache. Each round hashes the password's UTF-16
// bytes (low byte first) followed by the salt, then the round number as three bytes, low
// byte first; every 16,384 rounds the low byte of an intermediate digest's last word becomes
// the next IV byte, and the final digest's first four words, each low byte first, are the key.
#include "crypt/key_derivation.h"

#include "base/strings.h"
#include "crypt/crypt_common.h"
#include "crypt/sha1.h"
#include "os/os.h"

KeyCache keyCache;

namespace {

// SHA-1 rounds per derivation: what makes guessing passwords slow.
const uint32_t DERIVATION_ROUNDS = 0x40000;
// One IV byte is taken after every this many rounds, starting with round 0.
const uint32_t IV_BYTE_INTERVAL = DERIVATION_ROUNDS / AES_BLOCK_SIZE;
static_assert(IV_BYTE_INTERVAL == 0x4000, "sixteen IV bytes spread over the rounds");
// Password units hashed at most; the last unit of the buffer is the terminator.
const int PASSWORD_UNITS = PASSWORD_CAPACITY - 1;
// The hashed bytes: every password unit as two bytes, then the salt.
const int RAW_CAPACITY = 2 * PASSWORD_UNITS + CRYPT_SALT_SIZE;
// The round number enters each round as this many bytes.
const int ROUND_NUMBER_BYTES = 3;

// Lays out the bytes every round hashes; returns their count.
int buildRaw(const WideChar* units, int count, const uint8_t* salt, uint8_t raw[RAW_CAPACITY]) {
  int length = 0;
  for (int i = 0; i < count; ++i) {
    raw[length++] = uint8_t(units[i]);
    raw[length++] = uint8_t(units[i] >> 8);
  }
  if (salt != nullptr) {
    for (int i = 0; i < CRYPT_SALT_SIZE; ++i) raw[length++] = salt[i];
  }
  return length;
}

// The low byte of the last digest word of everything hashed so far; hash goes on unchanged.
uint8_t takeIvByte(const Sha1Context& hash) {
  Sha1Context copy = hash;
  uint32_t digest[SHA1_DIGEST_WORDS];
  sha1Final(&copy, digest);
  const uint8_t ivByte = uint8_t(digest[SHA1_DIGEST_WORDS - 1]);
  wipeSecret(digest, sizeof(digest));
  return ivByte;
}

// The rounds over raw. The older scheme lets sha1Update rewrite raw (keepInput false).
void hashRounds(uint8_t* raw, int length, bool newScheme, uint8_t key[AES_KEY_SIZE],
                uint8_t iv[AES_BLOCK_SIZE]) {
  Sha1Context hash;
  sha1Init(&hash);
  uint8_t roundNumber[ROUND_NUMBER_BYTES];
  for (uint32_t i = 0; i < DERIVATION_ROUNDS; ++i) {
    sha1Update(&hash, raw, size_t(length), newScheme);
    roundNumber[0] = uint8_t(i);
    roundNumber[1] = uint8_t(i >> 8);
    roundNumber[2] = uint8_t(i >> 16);
    sha1Update(&hash, roundNumber, ROUND_NUMBER_BYTES, newScheme);
    if (i % IV_BYTE_INTERVAL == 0) iv[i / IV_BYTE_INTERVAL] = takeIvByte(hash);
  }
  uint32_t digest[SHA1_DIGEST_WORDS];
  sha1Final(&hash, digest);
  for (int word = 0; word < AES_KEY_SIZE / 4; ++word) {
    for (int byte = 0; byte < 4; ++byte) key[4 * word + byte] = uint8_t(digest[word] >> (8 * byte));
  }
  wipeSecret(digest, sizeof(digest));
}

bool saltsMatch(const KeyCacheEntry& entry, const uint8_t* salt) {
  if ((salt != nullptr) != (entry.hasSalt != 0)) return false;
  return salt == nullptr || memEqual(entry.salt, salt, CRYPT_SALT_SIZE);
}

void storeKey(KeyCache* cache, const char* password, const uint8_t* salt, bool newScheme,
              const uint8_t key[AES_KEY_SIZE], const uint8_t iv[AES_BLOCK_SIZE]) {
  KeyCacheEntry* const entry = &cache->entries[cache->nextSlot];
  copyUpTo(entry->password, password, PASSWORD_CAPACITY);
  entry->hasSalt = salt != nullptr;
  if (salt != nullptr) memCopy(entry->salt, salt, CRYPT_SALT_SIZE);
  entry->newScheme = newScheme;
  memCopy(entry->key, key, AES_KEY_SIZE);
  memCopy(entry->iv, iv, AES_BLOCK_SIZE);
  cache->nextSlot = (cache->nextSlot + 1) % KEY_CACHE_SLOTS;
}

}  // namespace

void deriveKeyFromUnits(const WideChar* units, int count, const uint8_t* salt, bool newScheme,
                        uint8_t key[AES_KEY_SIZE], uint8_t iv[AES_BLOCK_SIZE]) {
  uint8_t raw[RAW_CAPACITY];
  const int length = buildRaw(units, count < PASSWORD_UNITS ? count : PASSWORD_UNITS, salt, raw);
  hashRounds(raw, length, newScheme, key, iv);
  wipeSecret(raw, sizeof(raw));
}

void deriveKey(const char* password, const uint8_t* salt, bool newScheme, uint8_t key[AES_KEY_SIZE],
               uint8_t iv[AES_BLOCK_SIZE]) {
  char text[PASSWORD_CAPACITY];
  copyUpTo(text, password, PASSWORD_CAPACITY);
  // A conversion that fails part-way leaves what it wrote; the rest stays zero.
  WideChar units[PASSWORD_CAPACITY] = {};
  osAnsiToWide(text, units, PASSWORD_CAPACITY);
  units[PASSWORD_UNITS] = 0;
  deriveKeyFromUnits(units, wstrLength(units), salt, newScheme, key, iv);
  wipeSecret(units, sizeof(units));
  wipeSecret(text, sizeof(text));
}

const KeyCacheEntry* findCachedKey(const KeyCache* cache, const char* password, const uint8_t* salt,
                                   bool newScheme) {
  char text[PASSWORD_CAPACITY];
  copyUpTo(text, password, PASSWORD_CAPACITY);
  const KeyCacheEntry* found = nullptr;
  for (int slot = 0; slot < KEY_CACHE_SLOTS && found == nullptr; ++slot) {
    const KeyCacheEntry& entry = cache->entries[slot];
    if (entry.password[0] != 0 && strEqual(entry.password, text) && saltsMatch(entry, salt) &&
        (entry.newScheme != 0) == newScheme) {
      found = &entry;
    }
  }
  wipeSecret(text, sizeof(text));
  return found;
}

void getPasswordKey(KeyCache* cache, const char* password, const uint8_t* salt, bool newScheme,
                    uint8_t key[AES_KEY_SIZE], uint8_t iv[AES_BLOCK_SIZE]) {
  const KeyCacheEntry* const entry = findCachedKey(cache, password, salt, newScheme);
  if (entry != nullptr) {
    memCopy(key, entry->key, AES_KEY_SIZE);
    memCopy(iv, entry->iv, AES_BLOCK_SIZE);
    return;
  }
  deriveKey(password, salt, newScheme, key, iv);
  if (password[0] != 0) storeKey(cache, password, salt, newScheme, key, iv);
}

void clearKeyCache(KeyCache* cache) { wipeSecret(cache, sizeof(*cache)); }

void setCipherKey(AesDecryptor* cipher, const char* password, const uint8_t* salt, bool newScheme,
                  bool noKey) {
  CRYPT_REQUIRE(password != nullptr && password[0] != 0, CRYPT_REJECT_EMPTY_PASSWORD, CRYPT_VOID);
  CRYPT_REQUIRE(!noKey, CRYPT_REJECT_NO_KEY, CRYPT_VOID);
  uint8_t key[AES_KEY_SIZE];
  uint8_t iv[AES_BLOCK_SIZE];
  getPasswordKey(&keyCache, password, salt, newScheme, key, iv);
  aesSetup(cipher, key, iv);
  wipeSecret(key, sizeof(key));
  wipeSecret(iv, sizeof(iv));
}
