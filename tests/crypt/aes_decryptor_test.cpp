// AES-128 decryption against FIPS-197 and the NIST CBC example, and the chaining rules:
// chains across calls, whole blocks only, rejected inputs change nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "crypt/aes_decryptor.h"
#include "crypt/crypt_common.h"
#include "tests/crypt/crypt_test_support.h"
#include "tests/unpack/guarded_memory.h"

namespace {


// aesSetup stores the key in the cipher, where it is read back as cipher.key, so the decoded
// temporary may die after the call.
AesDecryptor keyedDecryptor(const char* keyHex, const Bytes& iv) {
  AesDecryptor cipher;
  aesInit(&cipher);
  aesSetup(&cipher, fromHex(keyHex).data(), iv.data());
  return cipher;
}

// The tables are built before they are read. The inverse check over all 256 values shows the S-box
// is a permutation, and roundConstants[9] is the tenth constant.
TEST(AesTables, SBoxValuesAndInverse) {
  aesBuildTables();
  // Entries from the FIPS-197 S-box table.
  EXPECT_EQ(aesTables.sbox[0x00], 0x63);
  EXPECT_EQ(aesTables.sbox[0x01], 0x7c);
  EXPECT_EQ(aesTables.sbox[0x53], 0xed);
  EXPECT_EQ(aesTables.sbox[0xff], 0x16);
  for (int x = 0; x < 256; ++x) EXPECT_EQ(aesTables.inverseSbox[aesTables.sbox[x]], x);
  EXPECT_EQ(aesTables.roundConstants[9], 0x36);
}

// Round keys are indexed [round][column], so roundKeys[r][c] is word w[4r + c]. For example,
// [1][0] is w[4], the first word after the key, and [10][3] is w[43], the last.
TEST(AesTables, KeyExpansionMatchesFipsAppendixA) {
  aesBuildTables();
  uint32_t roundKeys[AES_ROUNDS + 1][AES_COLUMNS];
  aesExpandKey(fromHex(CBC_KEY).data(), roundKeys);
  EXPECT_EQ(roundKeys[1][0], 0xa0fafe17u);
  EXPECT_EQ(roundKeys[3][0], 0x3d80477du);  // w[12]
  EXPECT_EQ(roundKeys[5][2], 0xcaf2b8bcu);  // w[22]
  EXPECT_EQ(roundKeys[10][0], 0xd014f9a8u);
  EXPECT_EQ(roundKeys[10][3], 0xb6630ca6u);
}

// After a block, the chain holds that ciphertext block, which is the IV for the next call, and
// decrypting is set to 1.
TEST(AesDecryptor, FipsExampleWithZeroIv) {
  AesDecryptor cipher = keyedDecryptor(FIPS_KEY, Bytes(16, 0));
  Bytes data = fromHex(FIPS_CIPHER);
  EXPECT_EQ(decryptCbc(&cipher, data.data(), 16, data.data()), 16);
  EXPECT_EQ(toHex(data), FIPS_PLAIN);
  EXPECT_EQ(cipher.decrypting, 1u);
  EXPECT_EQ(toHex(cipher.chain, 16), FIPS_CIPHER);
}

TEST(AesDecryptor, SeparateOutputLeavesTheInputAlone) {
  AesDecryptor cipher = keyedDecryptor(CBC_KEY, fromHex(CBC_IV));
  const Bytes input = fromHex(CBC_CIPHER);
  Bytes output(input.size());
  EXPECT_EQ(decryptCbc(&cipher, input.data(), int32_t(input.size()), output.data()), 64);
  EXPECT_EQ(toHex(output), CBC_PLAIN);
  EXPECT_EQ(toHex(input), CBC_CIPHER);
}

// Each call returns the bytes it decrypted, which advances offset. The chain kept in the cipher
// makes every whole-block split give the one-call result.
TEST(AesDecryptor, ChainRunsAcrossCallsOfAnyWholeBlockSplit) {
  const std::vector<std::vector<int>> splits = {{64}, {16, 16, 16, 16}, {32, 32}, {16, 48}, {48, 16}};
  for (const std::vector<int>& split : splits) {
    AesDecryptor cipher = keyedDecryptor(CBC_KEY, fromHex(CBC_IV));
    Bytes data = fromHex(CBC_CIPHER);
    int offset = 0;
    for (const int size : split) offset += decryptCbc(&cipher, data.data() + offset, size, data.data() + offset);
    EXPECT_EQ(offset, 64);
    EXPECT_EQ(toHex(data), CBC_PLAIN) << "first call " << split[0];
  }
}

// Hex has two characters per byte: 32 characters are block one and 8 are the four untouched bytes.
// A length of 20 decrypts one block and leaves the chain at the first ciphertext block.
TEST(AesDecryptor, LengthTwentyDecryptsOneBlockAndLeavesTheTail) {
  AesDecryptor cipher = keyedDecryptor(CBC_KEY, fromHex(CBC_IV));
  Bytes data = fromHex(CBC_CIPHER);
  decryptInPlace(&cipher, data.data(), 20);
  EXPECT_EQ(toHex(data.data(), 16), std::string(CBC_PLAIN, 32));
  EXPECT_EQ(toHex(data.data() + 16, 4), std::string(CBC_CIPHER + 32, 8));
  EXPECT_EQ(toHex(cipher.chain, 16), std::string(CBC_CIPHER, 32));
  // The caller goes on from the first byte that was not decrypted.
  EXPECT_EQ(decryptCbc(&cipher, data.data() + 16, 48, data.data() + 16), 48);
  EXPECT_EQ(toHex(data), CBC_PLAIN);
}

TEST(AesDecryptor, NeverTouchesBytesPastTheLastWholeBlock) {
  // Only the whole block is accessible: the four bytes the length claims beyond it are the
  // guard page, so reading or writing them would crash.
  GuardedMemory memory(16);
  ASSERT_NE(memory.data(), nullptr);
  const Bytes cipherBlock = fromHex(CBC_CIPHER);
  memcpy(memory.data(), cipherBlock.data(), 16);
  AesDecryptor cipher = keyedDecryptor(CBC_KEY, fromHex(CBC_IV));
  // Returns 16 for a claimed 20, decrypting only the whole block.
  EXPECT_EQ(decryptCbc(&cipher, memory.data(), 20, memory.data()), 16);
  EXPECT_EQ(toHex(memory.data(), 16), std::string(CBC_PLAIN, 32));
}

// One refused call: whether the input is null, the length passed and the expected reason.
struct RejectCase {
  const char* name;
  bool nullInput;
  int32_t length;
  CryptReject reason;
};

// Zero and negative lengths give NO_LENGTH, and a null input gives NO_INPUT. cryptLastReject is
// reset before each call so a reason left by an earlier case cannot pass. The chain and data must
// stay as they were.
TEST(AesDecryptor, RejectedInputsReturnZeroAndKeepTheChain) {
  const RejectCase cases[] = {
      {"zero length", false, 0, CRYPT_REJECT_NO_LENGTH},
      {"negative length", false, -16, CRYPT_REJECT_NO_LENGTH},
      {"null input", true, 16, CRYPT_REJECT_NO_INPUT},
  };
  for (const RejectCase& c : cases) {
    AesDecryptor cipher = keyedDecryptor(CBC_KEY, fromHex(CBC_IV));
    Bytes data = fromHex(CBC_CIPHER);
    cryptLastReject = CRYPT_ACCEPTED;
    EXPECT_EQ(decryptCbc(&cipher, c.nullInput ? nullptr : data.data(), c.length, data.data()), 0) << c.name;
    EXPECT_EQ(cryptLastReject, c.reason) << c.name;
    EXPECT_EQ(toHex(cipher.chain, 16), CBC_IV) << c.name;
    EXPECT_EQ(toHex(data), CBC_CIPHER) << c.name;
  }
}

// Fewer than 16 bytes returns 0 with data and chain unchanged; this case does not check
// cryptLastReject.
TEST(AesDecryptor, ShortLengthDecryptsNothingAndKeepsTheChain) {
  AesDecryptor cipher = keyedDecryptor(CBC_KEY, fromHex(CBC_IV));
  Bytes data = fromHex(CBC_CIPHER);
  EXPECT_EQ(decryptCbc(&cipher, data.data(), 15, data.data()), 0);
  EXPECT_EQ(toHex(data), CBC_CIPHER);
  EXPECT_EQ(toHex(cipher.chain, 16), CBC_IV);
}

// Setting up again after 32 bytes puts the chain back at the given IV, so all 64 bytes decrypt
// from the start.
TEST(AesDecryptor, SetupAgainRestartsTheChain) {
  AesDecryptor cipher = keyedDecryptor(CBC_KEY, fromHex(CBC_IV));
  Bytes first = fromHex(CBC_CIPHER);
  decryptInPlace(&cipher, first.data(), 32);
  aesSetup(&cipher, fromHex(CBC_KEY).data(), fromHex(CBC_IV).data());
  Bytes again = fromHex(CBC_CIPHER);
  decryptInPlace(&cipher, again.data(), 64);
  EXPECT_EQ(toHex(again), CBC_PLAIN);
  EXPECT_EQ(toHex(cipher.key, 16), CBC_KEY);
  EXPECT_EQ(toHex(cipher.iv, 16), CBC_IV);
}

TEST(AesDecryptor, WipeClearsKeyMaterial) {
  AesDecryptor cipher = keyedDecryptor(CBC_KEY, fromHex(CBC_IV));
  aesWipe(&cipher);
  const AesDecryptor zero = {};
  // aesWipe must leave every byte equal to a value-initialized struct, key, IV and chain included.
  EXPECT_EQ(memcmp(&cipher, &zero, sizeof(cipher)), 0);
}

}  // namespace
