// The password key derivation against vectors computed outside this project (a hashlib
// script, key_vectors.py beside this file), for both schemes; and the key cache: hits,
// misses, round-robin eviction, and setCipherKey's refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crypt/crypt_common.h"
#include "crypt/key_derivation.h"
#include "crypt/sha1.h"
#include "tests/crypt/crypt_test_support.h"

namespace {

// The same eight bytes as the encryptor tests; the KEY_VECTORS entries marked salted use this
// salt.
const uint8_t SALT[CRYPT_SALT_SIZE] = {0x3A, 0x91, 0x05, 0xC7, 0x6E, 0x22, 0xF4, 0x18};

// One password as UTF-16 units, whether SALT is used, and the expected key and IV under each
// scheme. Equal old and new fields mark inputs both schemes hash alike.
struct KeyVector {
  const char* name;
  std::u16string password;
  bool salted;
  uint8_t oldKey[AES_KEY_SIZE];
  uint8_t oldIv[AES_BLOCK_SIZE];
  uint8_t newKey[AES_KEY_SIZE];
  uint8_t newIv[AES_BLOCK_SIZE];
};

// Entry 1, "password" with salt, is also the known answer for the cache and setCipherKey tests.
// Salted lengths 28 and 29 hash 56 + 8 = 64 and 58 + 8 = 66 bytes, one on each side of where the
// schemes part.
const KeyVector KEY_VECTORS[] = {
    {"8 characters, no salt", u"password", false,
     {0x9B, 0xDE, 0x0A, 0x0B, 0x80, 0x00, 0xE7, 0x32, 0xFE, 0x25, 0xF1, 0xBA, 0x7E, 0x77, 0x01, 0x2C},
     {0x35, 0x3B, 0x44, 0x7F, 0x82, 0xC5, 0x86, 0x79, 0x2F, 0xC5, 0x94, 0xE6, 0x4C, 0x4E, 0x67, 0xF9},
     {0x9B, 0xDE, 0x0A, 0x0B, 0x80, 0x00, 0xE7, 0x32, 0xFE, 0x25, 0xF1, 0xBA, 0x7E, 0x77, 0x01, 0x2C},
     {0x35, 0x3B, 0x44, 0x7F, 0x82, 0xC5, 0x86, 0x79, 0x2F, 0xC5, 0x94, 0xE6, 0x4C, 0x4E, 0x67, 0xF9}},
    {"8 characters with salt", u"password", true,
     {0xA7, 0x09, 0x64, 0x11, 0x46, 0xBB, 0xEC, 0x6B, 0x8E, 0x96, 0x33, 0xDF, 0x72, 0x9E, 0x9B, 0x0F},
     {0xFE, 0x6E, 0x9C, 0xDB, 0x42, 0xCA, 0x8B, 0x59, 0x0E, 0x2B, 0xE9, 0x98, 0x34, 0xAE, 0xBF, 0x6D},
     {0xA7, 0x09, 0x64, 0x11, 0x46, 0xBB, 0xEC, 0x6B, 0x8E, 0x96, 0x33, 0xDF, 0x72, 0x9E, 0x9B, 0x0F},
     {0xFE, 0x6E, 0x9C, 0xDB, 0x42, 0xCA, 0x8B, 0x59, 0x0E, 0x2B, 0xE9, 0x98, 0x34, 0xAE, 0xBF, 0x6D}},
    {"28 characters with salt: the longest that hashes alike", std::u16string(28, u'a'), true,
     {0xB3, 0xF2, 0x97, 0x40, 0x0A, 0xB0, 0xE8, 0x95, 0xFF, 0x7F, 0x1D, 0x01, 0xCB, 0x9E, 0xF4, 0x2B},
     {0x02, 0xF9, 0x82, 0x98, 0xEA, 0xAB, 0x03, 0xAB, 0xDE, 0x63, 0x63, 0x40, 0x4E, 0x07, 0x36, 0xDE},
     {0xB3, 0xF2, 0x97, 0x40, 0x0A, 0xB0, 0xE8, 0x95, 0xFF, 0x7F, 0x1D, 0x01, 0xCB, 0x9E, 0xF4, 0x2B},
     {0x02, 0xF9, 0x82, 0x98, 0xEA, 0xAB, 0x03, 0xAB, 0xDE, 0x63, 0x63, 0x40, 0x4E, 0x07, 0x36, 0xDE}},
    {"29 characters with salt: the shortest that differs", std::u16string(29, u'a'), true,
     {0x11, 0xEC, 0xB5, 0x74, 0x8B, 0x66, 0x65, 0x29, 0x1D, 0x3B, 0x5A, 0xD5, 0x45, 0xCD, 0xEB, 0x9F},
     {0x10, 0x0C, 0xE4, 0x88, 0xC1, 0x38, 0x7F, 0xA2, 0x76, 0x45, 0xEB, 0x18, 0x27, 0xFD, 0x85, 0x0B},
     {0xAA, 0x96, 0xDE, 0x08, 0xAB, 0xF6, 0xDF, 0xAB, 0xD1, 0x3C, 0x5F, 0x28, 0x9B, 0xBA, 0x5D, 0x9D},
     {0x10, 0xBE, 0x2E, 0x93, 0x6A, 0x17, 0x20, 0x5A, 0x9C, 0x9A, 0x87, 0xDC, 0x75, 0x8F, 0x21, 0xB5}},
    {"40 characters, no salt", u"0123456789abcdefghijklmnopqrstuvwxyzABCD", false,
     {0x1B, 0x72, 0x9A, 0xE7, 0xC0, 0xF7, 0x7F, 0x2C, 0x69, 0x17, 0x12, 0xA8, 0x9C, 0x36, 0x50, 0x9A},
     {0xAF, 0xE1, 0x34, 0x8F, 0xFF, 0x26, 0x86, 0x41, 0x9E, 0xEF, 0x76, 0x42, 0xF0, 0xE4, 0x1D, 0xE7},
     {0xEA, 0x2C, 0x35, 0x45, 0x13, 0xF3, 0xB7, 0xB6, 0x24, 0xEA, 0xDB, 0xD1, 0x1C, 0x2F, 0x36, 0xBD},
     {0xAF, 0x71, 0x00, 0xA8, 0xE3, 0x65, 0xF9, 0x8F, 0x19, 0xBB, 0xFB, 0x60, 0xB2, 0x16, 0x84, 0x7F}},
    {"100 characters with salt", u"!(/6=DKRY`gnu\")07>ELSZahov#*18?FMT[bipw$+29@GNU\\cjqx%,3:AHOV]dkry&-4;BIPW^elsz'.5<CJQX_fmt!(/6=DKRY`", true,
     {0x25, 0x21, 0xC6, 0xA0, 0xED, 0x97, 0x48, 0x53, 0x41, 0xBD, 0xC1, 0x13, 0xDD, 0x71, 0xA2, 0xBF},
     {0xE1, 0xBA, 0x7A, 0xB7, 0x5E, 0x28, 0x1F, 0x29, 0x7A, 0xD2, 0xE4, 0x48, 0xAA, 0x57, 0xC1, 0xC6},
     {0x7C, 0x0E, 0xA8, 0x7E, 0xE2, 0x9C, 0xC9, 0xBF, 0x02, 0xA5, 0x41, 0xB5, 0xBC, 0xE0, 0x46, 0xEC},
     {0xE1, 0xEB, 0x91, 0x79, 0x7A, 0x8F, 0x04, 0xE9, 0x28, 0x90, 0xD6, 0x16, 0x42, 0x90, 0x51, 0x69}},
    {"127 characters with salt: the longest password", std::u16string(127, u'Z'), true,
     {0xA5, 0xA8, 0xD1, 0xBF, 0x61, 0xB2, 0xE9, 0xB3, 0x7A, 0x86, 0x12, 0xB6, 0xB3, 0x15, 0x38, 0x29},
     {0x15, 0xC9, 0x9A, 0xA6, 0x81, 0x21, 0xC9, 0xE4, 0x03, 0xC2, 0x92, 0x8F, 0xB4, 0x11, 0x92, 0xC2},
     {0x31, 0x9F, 0x94, 0xFC, 0x15, 0x53, 0xDD, 0x91, 0x3D, 0xDB, 0xD6, 0x49, 0x0A, 0x29, 0xA6, 0x89},
     {0x15, 0x47, 0x11, 0x71, 0x81, 0xF4, 0xEC, 0xA2, 0xDA, 0x00, 0x9C, 0x57, 0xEB, 0xD0, 0x9F, 0x9D}},
    {"Cyrillic, no salt", u"\u043f\u0430\u0440\u043e\u043b\u044c", false,
     {0xDD, 0x6D, 0xC5, 0xD2, 0x4D, 0x7D, 0xB1, 0xA5, 0xC1, 0x35, 0x16, 0x2E, 0xC4, 0x10, 0xA7, 0xEE},
     {0x8B, 0x62, 0x54, 0xC8, 0x18, 0x7C, 0xC2, 0xAC, 0xBD, 0xCC, 0xAC, 0xDD, 0xDC, 0xEE, 0x9D, 0xDF},
     {0xDD, 0x6D, 0xC5, 0xD2, 0x4D, 0x7D, 0xB1, 0xA5, 0xC1, 0x35, 0x16, 0x2E, 0xC4, 0x10, 0xA7, 0xEE},
     {0x8B, 0x62, 0x54, 0xC8, 0x18, 0x7C, 0xC2, 0xAC, 0xBD, 0xCC, 0xAC, 0xDD, 0xDC, 0xEE, 0x9D, 0xDF}},
};

// Output buffers for one derivation.
struct Derived {
  uint8_t key[AES_KEY_SIZE];
  uint8_t iv[AES_BLOCK_SIZE];
};

// Copies each UTF-16 unit into a WideChar string and passes the unit count, so the call sees
// exactly the vector's units.
Derived deriveFromUnits(const std::u16string& password, const uint8_t* salt, bool newScheme) {
  Derived d;
  const std::basic_string<WideChar> units(password.begin(), password.end());
  deriveKeyFromUnits(units.data(), int(units.size()), salt, newScheme, d.key, d.iv);
  return d;
}

// Derives from a terminated narrow string, which deriveKey converts to units itself.
Derived deriveFromText(const std::string& password, const uint8_t* salt, bool newScheme) {
  Derived d;
  deriveKey(password.c_str(), salt, newScheme, d.key, d.iv);
  return d;
}

// Truncates each unit to one char. This is exact only for ASCII, which is why isAscii is checked
// first.
std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

bool isAscii(const std::u16string& text) {
  for (const char16_t c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Each vector is checked under both schemes from units, and ASCII ones also from narrow text. The
// Cyrillic vector is checked from units only.
TEST(KeyDerivation, MatchesIndependentVectorsForBothSchemes) {
  for (const KeyVector& v : KEY_VECTORS) {
    const uint8_t* const salt = v.salted ? SALT : nullptr;
    for (const bool newScheme : {false, true}) {
      const uint8_t* const key = newScheme ? v.newKey : v.oldKey;
      const uint8_t* const iv = newScheme ? v.newIv : v.oldIv;
      const Derived d = deriveFromUnits(v.password, salt, newScheme);
      EXPECT_EQ(toHex(d.key, 16), toHex(key, 16)) << v.name << (newScheme ? ", new" : ", old");
      EXPECT_EQ(toHex(d.iv, 16), toHex(iv, 16)) << v.name << (newScheme ? ", new" : ", old");
      if (!isAscii(v.password)) continue;
      // Narrow text goes through the code page conversion to the same units.
      const Derived t = deriveFromText(narrow(v.password), salt, newScheme);
      EXPECT_EQ(toHex(t.key, 16), toHex(key, 16)) << v.name << ", narrow";
      EXPECT_EQ(toHex(t.iv, 16), toHex(iv, 16)) << v.name << ", narrow";
    }
  }
}

// Hashed bytes are two per UTF-16 unit plus eight salt bytes. "password" with salt is 16 + 8 = 24
// and matches; 40 unsalted characters are 80 and differ. Key and IV must both match exactly when
// the count is at most 64.
TEST(KeyDerivation, SchemesAgreeUpToSixtyFourHashedBytes) {
  for (const KeyVector& v : KEY_VECTORS) {
    const size_t hashed = 2 * v.password.size() + (v.salted ? CRYPT_SALT_SIZE : 0);
    const bool same = memcmp(v.oldKey, v.newKey, 16) == 0 && memcmp(v.oldIv, v.newIv, 16) == 0;
    EXPECT_EQ(same, hashed <= 64) << v.name;
  }
}

// Rebuilds round 0's input by hand, each unit low byte first. The low byte of digest word 4 must
// equal the first IV byte.
TEST(KeyDerivation, FirstIvByteComesFromTheFirstRoundAlone) {
  // Round 0 hashes "password" as UTF-16, the salt and three zero bytes.
  const std::u16string password = u"password";
  Bytes first;
  for (const char16_t c : password) {
    first.push_back(uint8_t(c));
    first.push_back(uint8_t(c >> 8));
  }
  first.insert(first.end(), SALT, SALT + CRYPT_SALT_SIZE);
  first.insert(first.end(), 3, 0);
  Sha1Context context;
  sha1Init(&context);
  sha1Update(&context, first.data(), first.size());
  uint32_t digest[SHA1_DIGEST_WORDS];
  sha1Final(&context, digest);
  EXPECT_EQ(deriveFromUnits(password, SALT, true).iv[0], uint8_t(digest[4]));
}

// 200 'Z' characters, as narrow text and as units, give the key of 127, so both entry points
// ignore everything past the 127th.
TEST(KeyDerivation, PasswordsAreCutTo127Bytes) {
  const Derived longest = deriveFromText(std::string(127, 'Z'), SALT, true);
  const Derived longer = deriveFromText(std::string(200, 'Z'), SALT, true);
  EXPECT_EQ(toHex(longer.key, 16), toHex(longest.key, 16));
  EXPECT_EQ(toHex(longer.iv, 16), toHex(longest.iv, 16));
  const Derived units = deriveFromUnits(std::u16string(200, u'Z'), SALT, true);
  EXPECT_EQ(toHex(units.key, 16), toHex(longest.key, 16));
}

// ---- Key cache ------------------------------------------------------------------------------

// A cache entry with a key no derivation would give, to tell a hit from a fresh derivation.
void plantEntry(KeyCache* cache, int slot, const char* password, const uint8_t* salt, bool newScheme,
                uint8_t marker) {
  // Writes the entry directly. The salt is copied only when present, and key and IV are filled
  // with the marker. nextSlot is not moved, so planting does not change where the next derivation
  // is stored.
  KeyCacheEntry& entry = cache->entries[slot];
  strcpy(entry.password, password);
  entry.hasSalt = salt != nullptr;
  if (salt != nullptr) memcpy(entry.salt, salt, CRYPT_SALT_SIZE);
  entry.newScheme = newScheme;
  memset(entry.key, marker, AES_KEY_SIZE);
  memset(entry.iv, marker, AES_BLOCK_SIZE);
}

// Goes through getPasswordKey, which tries the cache first, and returns the first key byte; that
// byte is the marker on a hit.
uint8_t keyByte(KeyCache* cache, const char* password, const uint8_t* salt, bool newScheme) {
  Derived d;
  getPasswordKey(cache, password, salt, newScheme, d.key, d.iv);
  return d.key[0];
}

// Differs from SALT only in its last byte.
const uint8_t OTHER_SALT[CRYPT_SALT_SIZE] = {0x3A, 0x91, 0x05, 0xC7, 0x6E, 0x22, 0xF4, 0x19};

// The first call misses, derives the known answer, stores it in slot 0 and moves nextSlot to 1.
// The second call hits and leaves nextSlot at 1 with the same key and IV.
TEST(KeyCache, RepeatedRequestReusesItsEntry) {
  KeyCache cache = {};
  Derived first;
  getPasswordKey(&cache, "password", SALT, true, first.key, first.iv);
  EXPECT_EQ(cache.nextSlot, 1u);
  EXPECT_EQ(toHex(first.key, 16), toHex(KEY_VECTORS[1].newKey, 16));
  Derived second;
  getPasswordKey(&cache, "password", SALT, true, second.key, second.iv);
  EXPECT_EQ(cache.nextSlot, 1u);
  EXPECT_EQ(toHex(second.key, 16), toHex(first.key, 16));
  EXPECT_EQ(toHex(second.iv, 16), toHex(first.iv, 16));
}

// One lookup against an entry for "secret", SALT and the new scheme, and whether it should hit.
struct LookupCase {
  const char* name;
  const char* password;
  const uint8_t* salt;
  bool newScheme;
  bool hit;
};

// Each case gets a fresh cache, so a hit cannot come from an earlier case. A hit needs the whole
// password in the same letter case ("secre" and "Secret" miss), the same salt presence, the same
// salt bytes and the same scheme.
TEST(KeyCache, MatchesPasswordSaltPresenceSaltBytesAndScheme) {
  const LookupCase cases[] = {
      {"same request", "secret", SALT, true, true},
      {"other scheme", "secret", SALT, false, false},
      {"no salt against salted", "secret", nullptr, true, false},
      {"other salt", "secret", OTHER_SALT, true, false},
      {"other password", "Secret", SALT, true, false},
      {"password prefix", "secre", SALT, true, false},
  };
  for (const LookupCase& c : cases) {
    KeyCache cache = {};
    plantEntry(&cache, 0, "secret", SALT, true, 0xA5);
    const KeyCacheEntry* const found = findCachedKey(&cache, c.password, c.salt, c.newScheme);
    EXPECT_EQ(found != nullptr, c.hit) << c.name;
  }
}

TEST(KeyCache, SaltedRequestDoesNotHitAnUnsaltedEntry) {
  KeyCache cache = {};
  plantEntry(&cache, 2, "secret", nullptr, false, 0xA5);
  // A hit returns the entry itself, here slot 2.
  EXPECT_EQ(findCachedKey(&cache, "secret", nullptr, false), &cache.entries[2]);
  EXPECT_EQ(findCachedKey(&cache, "secret", SALT, false), nullptr);
}

// The marker comes back and nextSlot stays 0: a hit writes no entry and derives nothing.
TEST(KeyCache, HitCostsNoDerivation) {
  KeyCache cache = {};
  plantEntry(&cache, 3, "secret", nullptr, true, 0xA5);
  EXPECT_EQ(keyByte(&cache, "secret", nullptr, true), 0xA5);
  EXPECT_EQ(cache.nextSlot, 0u);
}

// With two matching entries, the lower slot (marker 0x11) is returned.
TEST(KeyCache, FirstMatchingEntryWins) {
  KeyCache cache = {};
  plantEntry(&cache, 1, "secret", SALT, true, 0x11);
  plantEntry(&cache, 2, "secret", SALT, true, 0x22);
  EXPECT_EQ(keyByte(&cache, "secret", SALT, true), 0x11);
}

// A zeroed cache holds no entries, so even an empty password with no salt and the scheme flag off
// finds nothing.
TEST(KeyCache, EmptyEntriesNeverMatch) {
  KeyCache cache = {};
  EXPECT_EQ(findCachedKey(&cache, "", nullptr, false), nullptr);
}

// Four distinct requests fill slots 0 to 3, and nextSlot wraps to 0. The fifth overwrites slot 0,
// the oldest, and moves nextSlot to 1, while "two", "three" and "four" still hit.
TEST(KeyCache, FifthDistinctRequestEvictsTheOldest) {
  KeyCache cache = {};
  const char* const passwords[] = {"one", "two", "three", "four"};
  for (const char* password : passwords) keyByte(&cache, password, SALT, true);
  EXPECT_EQ(cache.nextSlot, 0u);
  for (const char* password : passwords) EXPECT_NE(findCachedKey(&cache, password, SALT, true), nullptr);
  keyByte(&cache, "five", SALT, true);
  EXPECT_EQ(cache.nextSlot, 1u);
  EXPECT_STREQ(cache.entries[0].password, "five");
  EXPECT_EQ(findCachedKey(&cache, "one", SALT, true), nullptr);
  for (int i = 1; i < 4; ++i) EXPECT_NE(findCachedKey(&cache, passwords[i], SALT, true), nullptr);
}

// The scheme is part of the match, so the same password and salt take slots 0 and 1, stored with
// newScheme 0 and 1.
TEST(KeyCache, SameRequestUnderBothSchemesTakesTwoEntries) {
  KeyCache cache = {};
  keyByte(&cache, "password", SALT, false);
  keyByte(&cache, "password", SALT, true);
  EXPECT_EQ(cache.nextSlot, 2u);
  EXPECT_EQ(cache.entries[0].newScheme, 0);
  EXPECT_EQ(cache.entries[1].newScheme, 1);
}

// clearKeyCache must zero every entry and nextSlot; the compare covers the whole struct.
TEST(KeyCache, ClearWipesEverything) {
  KeyCache cache = {};
  plantEntry(&cache, 1, "secret", SALT, true, 0xA5);
  cache.nextSlot = 2;
  clearKeyCache(&cache);
  const KeyCache zero = {};
  EXPECT_EQ(memcmp(&cache, &zero, sizeof(cache)), 0);
}

// ---- setCipherKey ---------------------------------------------------------------------------

TEST(SetCipherKey, KeysTheCipherThroughTheProcessCache) {
  // keyCache is the process-wide cache that setCipherKey uses. It is cleared before and after, so
  // this test neither hits an old entry nor leaves one behind. The derived IV becomes the cipher's
  // chain.
  clearKeyCache(&keyCache);
  AesDecryptor cipher;
  aesInit(&cipher);
  setCipherKey(&cipher, "password", SALT, true, false);
  EXPECT_EQ(toHex(cipher.key, 16), toHex(KEY_VECTORS[1].newKey, 16));
  EXPECT_EQ(toHex(cipher.chain, 16), toHex(KEY_VECTORS[1].newIv, 16));
  EXPECT_NE(findCachedKey(&keyCache, "password", SALT, true), nullptr);
  clearKeyCache(&keyCache);
}

struct RefusalCase {
  const char* name;
  const char* password;
  bool noKey;
  CryptReject reason;
};

// An empty or null password gives EMPTY_PASSWORD even when noKey is also set, and noKey with a
// real password gives NO_KEY. Each case keys the cipher first, copies it and checks that every
// byte is unchanged. nextSlot 0 shows nothing was derived or cached.
TEST(SetCipherKey, EmptyPasswordOrNoKeyLeavesTheCipherAlone) {
  const RefusalCase cases[] = {
      {"empty password", "", false, CRYPT_REJECT_EMPTY_PASSWORD},
      {"empty password and no key", "", true, CRYPT_REJECT_EMPTY_PASSWORD},
      {"null password", nullptr, false, CRYPT_REJECT_EMPTY_PASSWORD},
      {"no key", "password", true, CRYPT_REJECT_NO_KEY},
  };
  for (const RefusalCase& c : cases) {
    clearKeyCache(&keyCache);
    AesDecryptor cipher;
    aesInit(&cipher);
    // Only the first bytes are set and the rest are zero; any overwrite would show in the byte
    // comparison.
    const uint8_t key[AES_KEY_SIZE] = {1, 2, 3};
    const uint8_t iv[AES_BLOCK_SIZE] = {4, 5, 6};
    aesSetup(&cipher, key, iv);
    const AesDecryptor before = cipher;
    cryptLastReject = CRYPT_ACCEPTED;
    setCipherKey(&cipher, c.password, SALT, true, c.noKey);
    EXPECT_EQ(memcmp(&cipher, &before, sizeof(cipher)), 0) << c.name;
    EXPECT_EQ(cryptLastReject, c.reason) << c.name;
    EXPECT_EQ(keyCache.nextSlot, 0u) << c.name;
  }
}

}  // namespace
