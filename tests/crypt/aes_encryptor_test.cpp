// tul's AES-128 CBC encryption: the published examples, chaining across calls, and round
// trips through the decryptor for lengths that are not whole blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "crypt/aes_decryptor.h"
#include "pack/aes_encryptor.h"
#include "tests/crypt/crypt_test_support.h"

namespace {


// A fixed eight-byte salt, so keys derived from it are the same on every run.
const uint8_t SALT[CRYPT_SALT_SIZE] = {0x3A, 0x91, 0x05, 0xC7, 0x6E, 0x22, 0xF4, 0x18};

// setupEncryptor alone prepares the encryptor; no separate init call is made.
AesEncryptor keyedEncryptor(const char* keyHex, const Bytes& iv) {
  AesEncryptor cipher;
  setupEncryptor(&cipher, fromHex(keyHex).data(), iv.data());
  return cipher;
}

TEST(AesEncryptor, FipsExampleWithZeroIv) {
  AesEncryptor cipher = keyedEncryptor(FIPS_KEY, Bytes(16, 0));
  Bytes data = fromHex(FIPS_PLAIN);
  EXPECT_EQ(encryptInPlace(&cipher, data.data(), data.size()), 16u);
  EXPECT_EQ(toHex(data), FIPS_CIPHER);
}

TEST(AesEncryptor, ChainRunsAcrossCallsOfAnyWholeBlockSplit) {
  const std::vector<std::vector<size_t>> splits = {{64}, {16, 16, 16, 16}, {32, 32}, {48, 16}};
  for (const std::vector<size_t>& split : splits) {
    AesEncryptor cipher = keyedEncryptor(CBC_KEY, fromHex(CBC_IV));
    const Bytes input = fromHex(CBC_PLAIN);
    Bytes output(input.size());
    size_t offset = 0;
    // encryptCbc returns the bytes it encrypted, which advances offset. The chain kept in the
    // encryptor links the pieces as one call would.
    for (const size_t size : split) offset += encryptCbc(&cipher, input.data() + offset, size, output.data() + offset);
    EXPECT_EQ(toHex(output), CBC_CIPHER) << "first call " << split[0];
  }
}

// A length of 20 encrypts one block and returns 16. Everything from byte 16 on, including the rest
// of the claimed 20, stays plaintext. The chain is the first ciphertext block.
TEST(AesEncryptor, TailShorterThanABlockIsLeftAlone) {
  AesEncryptor cipher = keyedEncryptor(CBC_KEY, fromHex(CBC_IV));
  Bytes data = fromHex(CBC_PLAIN);
  EXPECT_EQ(encryptInPlace(&cipher, data.data(), 20), 16u);
  EXPECT_EQ(toHex(data.data(), 16), std::string(CBC_CIPHER, 32));
  EXPECT_EQ(toHex(data.data() + 16, 48), std::string(CBC_PLAIN + 32));
  EXPECT_EQ(toHex(cipher.chain, 16), std::string(CBC_CIPHER, 32));
}

// Byte i is (37 i + 11) mod 256 through uint8_t: i = 0 gives 11, and i = 7 gives 270 mod 256 = 14.
// Since 37 is odd, the bytes run through all 256 values before repeating.
Bytes patternBytes(size_t size) {
  Bytes data(size);
  for (size_t i = 0; i < size; ++i) data[i] = uint8_t(i * 37 + 11);
  return data;
}

TEST(AesEncryptor, RoundTripsThroughTheDecryptorForOddLengths) {
  // Lengths around block boundaries, zero, and one past 32768. Writer and reader use the same salt
  // and scheme flag.
  const size_t lengths[] = {0, 1, 15, 16, 17, 31, 33, 1000, 32769};
  for (const size_t length : lengths) {
    const Bytes plain = patternBytes(length);
    // The writer pads to whole blocks; the reader decrypts the padded size and the stored
    // length tells it where the data ends.
    Bytes data = plain;
    data.resize(paddedCipherSize(length), 0);
    AesEncryptor encryptor;
    setEncryptionKey(&encryptor, "password", SALT, true);
    EXPECT_EQ(encryptInPlace(&encryptor, data.data(), data.size()), data.size());
    AesDecryptor decryptor;
    aesInit(&decryptor);
    setCipherKey(&decryptor, "password", SALT, true, false);
    // Decrypted in uneven pieces of whole blocks, as a packed stream would.
    size_t offset = 0;
    // Pieces grow 16, 48, 80, all whole blocks. The padded size is a multiple of 16, so the
    // clipped last piece is too. For example, length 33 pads to 48 and decrypts as 16, then
    // min(48, 32) = 32. Length 0 runs no piece.
    for (size_t piece = 16; offset < data.size(); piece += 32) {
      const size_t size = std::min(piece, data.size() - offset);
      offset += size_t(decryptCbc(&decryptor, data.data() + offset, int32_t(size), data.data() + offset));
    }
    // Cutting back to the stored length drops the zero padding.
    data.resize(length);
    EXPECT_EQ(toHex(data), toHex(plain)) << "length " << length;
    wipeEncryptor(&encryptor);
    aesWipe(&decryptor);
  }
}

// 40 unsalted characters hash 80 bytes, over 64, so the two schemes give different keys. The old
// scheme matches on both sides; a reader on the new scheme gets other bytes.
TEST(AesEncryptor, OldSchemeKeysRoundTripToo) {
  const std::string password(40, 'q');
  Bytes data = patternBytes(48);
  AesEncryptor encryptor;
  setEncryptionKey(&encryptor, password.c_str(), nullptr, false);
  encryptInPlace(&encryptor, data.data(), data.size());
  AesDecryptor decryptor;
  aesInit(&decryptor);
  setCipherKey(&decryptor, password.c_str(), nullptr, false, false);
  decryptInPlace(&decryptor, data.data(), int32_t(data.size()));
  EXPECT_EQ(toHex(data), toHex(patternBytes(48)));
  // The other scheme gives another key for a password this long.
  setCipherKey(&decryptor, password.c_str(), nullptr, true, false);
  Bytes again = patternBytes(48);
  setEncryptionKey(&encryptor, password.c_str(), nullptr, false);
  encryptInPlace(&encryptor, again.data(), again.size());
  decryptInPlace(&decryptor, again.data(), int32_t(again.size()));
  EXPECT_NE(toHex(again), toHex(patternBytes(48)));
}

// Rounds up to a multiple of 16, and 0 stays 0.
TEST(AesEncryptor, PaddedSizeIsTheNextWholeBlock) {
  const size_t cases[][2] = {{0, 0}, {1, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 48}};
  for (const auto& c : cases) EXPECT_EQ(paddedCipherSize(c[0]), c[1]) << c[0];
}

TEST(RandomSalt, FillsEightFreshBytes) {
  uint8_t first[CRYPT_SALT_SIZE] = {};
  uint8_t second[CRYPT_SALT_SIZE] = {};
  // makeRandomSalt reports success with true.
  ASSERT_TRUE(makeRandomSalt(first));
  ASSERT_TRUE(makeRandomSalt(second));
  // Two equal 64-bit draws would be a broken source, not bad luck.
  EXPECT_NE(toHex(first, 8), toHex(second, 8));
}

}  // namespace
