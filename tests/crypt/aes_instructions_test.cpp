// CBC decryption with the processor's AES instructions against the lookup-table path: every
// alignment and length up to a few hundred bytes, large buffers, chains carried across calls,
// in place and into a separate buffer. Also that the instructions are really used where the
// processor has them, and that the table path alone still meets the published example.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "crypt/aes_decryptor.h"
#include "tests/crypt/crypt_test_support.h"

namespace {

AesDecryptor keyedDecryptor(uint32_t seed) {
  const Bytes key = pseudoRandomBytes(AES_KEY_SIZE, seed);
  const Bytes iv = pseudoRandomBytes(AES_BLOCK_SIZE, seed + 1);
  AesDecryptor cipher;
  aesInit(&cipher);
  aesSetup(&cipher, key.data(), iv.data());
  return cipher;
}

typedef int32_t (*CbcFunction)(AesDecryptor*, const uint8_t*, int32_t, uint8_t*);

// What one path gives for one piece of data: the returned count, the output buffer and the
// chain afterwards.
struct Outcome {
  int32_t returned;
  Bytes output;
  Bytes chain;
  bool operator==(const Outcome& o) const {
    return returned == o.returned && output == o.output && chain == o.chain;
  }
};

// Decrypts data[offset, offset + length) into a separate buffer at the same offset (or in
// place), in calls of the given sizes, from a fresh chain.
Outcome decryptPieces(CbcFunction function, uint32_t keySeed, const Bytes& data, size_t offset, size_t length,
                      const std::vector<size_t>& pieces, bool inPlace) {
  AesDecryptor cipher = keyedDecryptor(keySeed);
  Bytes input = data;
  Bytes separate(data.size(), 0xEE);
  uint8_t* const output = inPlace ? input.data() : separate.data();
  Outcome outcome = {0, {}, {}};
  size_t done = 0;
  for (size_t n = 0; done < length; ++n) {
    const size_t size = std::min(pieces[n % pieces.size()], length - done);
    outcome.returned += function(&cipher, input.data() + offset + done, int32_t(size), output + offset + done);
    done += size;
  }
  outcome.output = inPlace ? input : separate;
  outcome.chain.assign(cipher.chain, cipher.chain + AES_BLOCK_SIZE);
  return outcome;
}

TEST(AesInstructions, AreUsedWhereTheProcessorHasThem) {
#if defined(__x86_64__) || defined(__i386__)
  // The compiler's own detection, independent of ours.
  __builtin_cpu_init();
  EXPECT_EQ(aesUsesCpuInstructions(), __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2"));
#else
  EXPECT_FALSE(aesUsesCpuInstructions());
#endif
}

TEST(AesInstructions, TablePathAloneDecryptsThePublishedCbcExample) {
  // NIST SP 800-38A F.2.2 (CBC-AES128 decryption), four blocks.
  AesDecryptor cipher;
  aesInit(&cipher);
  aesSetup(&cipher, fromHex("2b7e151628aed2a6abf7158809cf4f3c").data(),
           fromHex("000102030405060708090a0b0c0d0e0f").data());
  Bytes data = fromHex(
      "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
      "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
  EXPECT_EQ(decryptCbcPortable(&cipher, data.data(), int32_t(data.size()), data.data()), 64);
  EXPECT_EQ(toHex(data),
            "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
            "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
}

TEST(AesInstructions, MatchTheTablesForEveryAlignmentAndLength) {
  const Bytes data = pseudoRandomBytes(16 + 300, 5);
  for (const bool inPlace : {false, true}) {
    for (size_t offset = 0; offset < 16; ++offset) {
      for (size_t length = 0; length <= 300; ++length) {
        const std::vector<size_t> whole = {length};
        ASSERT_EQ(decryptPieces(decryptCbc, 11, data, offset, length, whole, inPlace),
                  decryptPieces(decryptCbcPortable, 11, data, offset, length, whole, inPlace))
            << "offset " << offset << " length " << length << " in place " << inPlace;
      }
    }
  }
}

TEST(AesInstructions, MatchTheTablesOnLargeBuffersWithManyKeys) {
  const Bytes data = pseudoRandomBytes((1 << 20) + 64, 17);
  for (uint32_t keySeed = 1; keySeed <= 4; ++keySeed) {
    for (const size_t length : {size_t(1) << 20, (size_t(1) << 20) + 48, size_t(32768 + 7 * 16)}) {
      const std::vector<size_t> whole = {length};
      EXPECT_EQ(decryptPieces(decryptCbc, keySeed, data, 3, length, whole, true),
                decryptPieces(decryptCbcPortable, keySeed, data, 3, length, whole, true))
          << "key " << keySeed << " length " << length;
    }
  }
}

TEST(AesInstructions, ChainCarriesAcrossCallsLikeOneCall) {
  // Whole-block pieces around the group of blocks decrypted together, single blocks and
  // larger runs: any split gives what one call over the whole gives.
  const Bytes data = pseudoRandomBytes(16 * 1000, 23);
  const std::vector<std::vector<size_t>> splits = {{16}, {16 * 7, 16 * 8, 16 * 9}, {16 * 15, 16 * 17},
                                                   {32, 16 * 100}, {16 * 3, 16, 16 * 64}};
  const std::vector<size_t> whole = {data.size()};
  for (const bool inPlace : {false, true}) {
    const Outcome reference = decryptPieces(decryptCbcPortable, 9, data, 0, data.size(), whole, inPlace);
    for (const std::vector<size_t>& split : splits) {
      EXPECT_TRUE(decryptPieces(decryptCbc, 9, data, 0, data.size(), split, inPlace) == reference)
          << "first piece " << split[0] << " in place " << inPlace;
    }
  }
}

TEST(AesInstructions, PartialBlocksLeaveTheSameBytesAndChainAsTheTables) {
  // Lengths that are not whole blocks: each call decrypts what it can and leaves the tail.
  const Bytes data = pseudoRandomBytes(2000, 31);
  const std::vector<std::vector<size_t>> splits = {{20}, {15, 33}, {129, 7}, {255}};
  for (const std::vector<size_t>& split : splits) {
    EXPECT_TRUE(decryptPieces(decryptCbc, 3, data, 1, data.size() - 1, split, false) ==
                decryptPieces(decryptCbcPortable, 3, data, 1, data.size() - 1, split, false))
        << "first piece " << split[0];
  }
}

}  // namespace
