// The SHA-1 compression with the processor's SHA instructions and in the module's compact
// form against the integer code on
// many blocks and states, and on blocks rewritten with their schedule words and hashed
// again, as the older key scheme does (its derivations are checked against independent
// vectors in key_derivation_test.cpp, through whichever path this processor takes). Also
// that the instructions are really used where the processor has them, and that the integer
// code alone still gives a published digest.
#include <gtest/gtest.h>

#include <cstring>

#include "crypt/sha1.h"
#include "tests/crypt/crypt_test_support.h"

namespace {

typedef void (*TransformFunction)(uint32_t state[SHA1_DIGEST_WORDS], uint8_t* block, bool storeSchedule);

// State and block after one compression.
struct Outcome {
  uint32_t state[SHA1_DIGEST_WORDS];
  uint8_t block[SHA1_BLOCK_SIZE];
  bool operator==(const Outcome& o) const { return memcmp(this, &o, sizeof(*this)) == 0; }
};

// Compresses a copy of block placed `offset` bytes past an aligned address.
Outcome transformOnce(TransformFunction transform, const uint32_t state[SHA1_DIGEST_WORDS], const uint8_t* block,
                      size_t offset, bool storeSchedule) {
  alignas(16) uint8_t placed[SHA1_BLOCK_SIZE + 16];
  memcpy(placed + offset, block, SHA1_BLOCK_SIZE);
  Outcome outcome;
  memcpy(outcome.state, state, sizeof(outcome.state));
  transform(outcome.state, placed + offset, storeSchedule);
  memcpy(outcome.block, placed + offset, sizeof(outcome.block));
  return outcome;
}

TEST(Sha1Instructions, AreUsedWhereTheProcessorHasThem) {
#if defined(__x86_64__) || defined(__i386__)
  // The compiler's own detection, independent of ours.
  __builtin_cpu_init();
  EXPECT_EQ(sha1UsesCpuInstructions(), __builtin_cpu_supports("sha") && __builtin_cpu_supports("ssse3") &&
                                           __builtin_cpu_supports("sse2"));
#else
  EXPECT_FALSE(sha1UsesCpuInstructions());
#endif
}

TEST(Sha1Instructions, IntegerCodeAloneGivesThePublishedDigestOfAbc) {
  // "abc", the padding byte, zeros and the length in bits (24) at the end: one block.
  uint8_t block[SHA1_BLOCK_SIZE] = {'a', 'b', 'c', 0x80};
  block[SHA1_BLOCK_SIZE - 1] = 24;
  uint32_t state[SHA1_DIGEST_WORDS] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  sha1TransformPortable(state, block, false);
  const uint32_t expected[SHA1_DIGEST_WORDS] = {0xa9993e36, 0x4706816a, 0xba3e2571, 0x7850c26c, 0x9cd0d89d};
  EXPECT_EQ(memcmp(state, expected, sizeof(state)), 0);
}

TEST(Sha1Instructions, MatchTheIntegerCodeOnManyBlocksAndStates) {
  // Random blocks from random states, and the extremes of both, at every alignment.
  for (uint32_t seed = 0; seed < 2000; ++seed) {
    Bytes block = pseudoRandomBytes(SHA1_BLOCK_SIZE, seed);
    if (seed == 0) block.assign(SHA1_BLOCK_SIZE, 0x00);
    if (seed == 1) block.assign(SHA1_BLOCK_SIZE, 0xFF);
    const Bytes stateBytes = pseudoRandomBytes(sizeof(uint32_t) * SHA1_DIGEST_WORDS, ~seed);
    uint32_t state[SHA1_DIGEST_WORDS];
    memcpy(state, stateBytes.data(), sizeof(state));
    for (const bool storeSchedule : {false, true}) {
      const size_t offset = seed % 16;
      const Outcome portable = transformOnce(sha1TransformPortable, state, block.data(), offset, storeSchedule);
      ASSERT_TRUE(transformOnce(sha1Transform, state, block.data(), offset, storeSchedule) == portable)
          << "seed " << seed << " storeSchedule " << storeSchedule;
      // The module's size-optimised rounds, schedule tail included.
      ASSERT_TRUE(transformOnce(sha1TransformCompact, state, block.data(), offset, storeSchedule) == portable)
          << "compact, seed " << seed << " storeSchedule " << storeSchedule;
    }
  }
}

TEST(Sha1Instructions, RewrittenBlocksHashedAgainStayInStep) {
  // The older scheme's pattern: a buffer rewritten by one pass is the input of the next.
  Bytes fast = pseudoRandomBytes(4 * SHA1_BLOCK_SIZE, 77);
  Bytes portable = fast;
  uint32_t fastState[SHA1_DIGEST_WORDS] = {1, 2, 3, 4, 5};
  uint32_t portableState[SHA1_DIGEST_WORDS] = {1, 2, 3, 4, 5};
  for (int pass = 0; pass < 50; ++pass) {
    for (size_t offset = 0; offset < fast.size(); offset += SHA1_BLOCK_SIZE) {
      sha1Transform(fastState, fast.data() + offset, true);
      sha1TransformPortable(portableState, portable.data() + offset, true);
    }
  }
  EXPECT_EQ(toHex(fast), toHex(portable));
  EXPECT_EQ(memcmp(fastState, portableState, sizeof(fastState)), 0);
}

}  // namespace
