// SHA-1 against the FIPS 180 examples, fed in uneven pieces, and the in-place schedule that
// the older key scheme relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "crypt/sha1.h"
#include "tests/crypt/crypt_test_support.h"
#include "tests/unpack/guarded_memory.h"

namespace {

std::string digestText(const uint32_t digest[SHA1_DIGEST_WORDS]) {
  char text[8 * SHA1_DIGEST_WORDS + 1];
  for (int i = 0; i < SHA1_DIGEST_WORDS; ++i) snprintf(text + 8 * i, 9, "%08x", digest[i]);
  return text;
}

// Hashes message in pieces of the given sizes, cycling through them.
std::string hashInPieces(const std::string& message, const std::vector<size_t>& pieces, bool keepInput) {
  Sha1Context context;
  sha1Init(&context);
  Bytes data(message.begin(), message.end());
  size_t offset = 0;
  for (size_t n = 0; offset < data.size(); ++n) {
    const size_t size = std::min(pieces[n % pieces.size()], data.size() - offset);
    sha1Update(&context, data.data() + offset, size, keepInput);
    offset += size;
  }
  uint32_t digest[SHA1_DIGEST_WORDS];
  sha1Final(&context, digest);
  return digestText(digest);
}

struct DigestCase {
  const char* name;
  std::string message;
  const char* digest;
};

const DigestCase FIPS_CASES[] = {
    {"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"million a", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
};

// Piece sizes that hit every buffering path: filling, completing, whole blocks straight
// from the data, and padding that needs a second block.
const std::vector<size_t> PIECE_PATTERNS[] = {
    {1000000}, {1}, {3}, {63}, {64}, {65}, {55, 1, 8}, {56}, {7, 128, 200}};

TEST(Sha1, MatchesPublishedDigestsHoweverTheMessageIsCut) {
  for (const DigestCase& c : FIPS_CASES) {
    for (const std::vector<size_t>& pieces : PIECE_PATTERNS) {
      for (const bool keepInput : {true, false}) {
        EXPECT_EQ(hashInPieces(c.message, pieces, keepInput), c.digest)
            << c.name << ", first piece " << pieces[0] << ", keepInput " << keepInput;
      }
    }
  }
}

TEST(Sha1, PaddingAroundTheLengthFieldBoundary) {
  // 55 bytes fit padding and length in one block, 56 need a second one.
  EXPECT_EQ(hashInPieces(std::string(55, 'a'), {55}, true), "c1c8bbdc22796e28c0e15163d20899b65621d65a");
  EXPECT_EQ(hashInPieces(std::string(56, 'a'), {56}, true), "c2db330f6083854c99d4b5bfb6e8f29f201be699");
  EXPECT_EQ(hashInPieces(std::string(64, 'a'), {64}, true), "0098ba824b5c16427bd7a1122a5a442a25ec644d");
}

TEST(Sha1, FinalClearsTheContext) {
  Sha1Context context;
  sha1Init(&context);
  sha1Update(&context, reinterpret_cast<const uint8_t*>("abc"), 3);
  uint32_t digest[SHA1_DIGEST_WORDS];
  sha1Final(&context, digest);
  const Sha1Context zero = {};
  EXPECT_EQ(memcmp(&context, &zero, sizeof(context)), 0);
}

TEST(Sha1, CopiedContextGivesTheIntermediateDigest) {
  Sha1Context context;
  sha1Init(&context);
  sha1Update(&context, reinterpret_cast<const uint8_t*>("abc"), 3);
  Sha1Context copy = context;
  uint32_t digest[SHA1_DIGEST_WORDS];
  sha1Final(&copy, digest);
  EXPECT_EQ(digestText(digest), "a9993e364706816aba3e25717850c26c9cd0d89d");
  sha1Update(&context, reinterpret_cast<const uint8_t*>("dbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"), 53);
  // Finishing the copy left the original going: together they hash the 448-bit message.
  sha1Final(&context, digest);
  EXPECT_EQ(digestText(digest), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

// Bytes 64..127 hashed straight from the caller's memory: their schedule words W[64..79],
// low byte first, computed outside this project.
const uint8_t SCHEDULE_TAIL_OF_64_TO_127[64] = {
    0xBF, 0x4C, 0x1F, 0xEC, 0xFD, 0x0E, 0x5D, 0xAE, 0xB0, 0xA3, 0x51, 0x42, 0x4C, 0xDC, 0xA8, 0x38,
    0xD6, 0xEA, 0xFA, 0xC6, 0xBB, 0x87, 0x97, 0xAB, 0xA1, 0x81, 0x95, 0xB5, 0x3A, 0x82, 0x1F, 0xA7,
    0x98, 0x96, 0xA0, 0xAE, 0xC3, 0xC5, 0xEB, 0xED, 0xA3, 0xA4, 0x8B, 0x8C, 0x70, 0x2F, 0x48, 0x17,
    0xDB, 0xCD, 0x53, 0x45, 0xAD, 0xBB, 0x25, 0x33, 0x44, 0x59, 0xD9, 0xC4, 0x3F, 0x83, 0xE3, 0x5F};

Bytes countingBytes(size_t size) {
  Bytes data(size);
  for (size_t i = 0; i < size; ++i) data[i] = uint8_t(i);
  return data;
}

TEST(Sha1, WithoutKeepInputABlockHashedInPlaceHoldsItsScheduleTail) {
  Bytes data = countingBytes(128);
  Sha1Context context;
  sha1Init(&context);
  sha1Update(&context, data.data(), data.size(), false);
  uint32_t digest[SHA1_DIGEST_WORDS];
  sha1Final(&context, digest);
  EXPECT_EQ(digestText(digest), "e6434bc401f98603d7eda504790c98c67385d535");
  // The first block went through the context's buffer; the caller's copy is untouched.
  EXPECT_EQ(toHex(data.data(), 64), toHex(countingBytes(64)));
  EXPECT_EQ(toHex(data.data() + 64, 64), toHex(SCHEDULE_TAIL_OF_64_TO_127, 64));
}

TEST(Sha1, OnlyWholeBlocksAfterTheBufferedOneAreRewritten) {
  // With 10 bytes waiting, bytes 10..63 complete the buffer, 64..127 are a whole block taken
  // from the data, 128..129 go to the buffer.
  Bytes data = countingBytes(130);
  const Bytes original = data;
  Sha1Context context;
  sha1Init(&context);
  sha1Update(&context, data.data(), 10, false);
  sha1Update(&context, data.data() + 10, 120, false);
  EXPECT_EQ(toHex(data.data(), 64), toHex(original.data(), 64));
  EXPECT_EQ(toHex(data.data() + 64, 64), toHex(SCHEDULE_TAIL_OF_64_TO_127, 64));
  EXPECT_EQ(toHex(data.data() + 128, 2), toHex(original.data() + 128, 2));
}

TEST(Sha1, KeepInputNeverWritesTheData) {
  Bytes data = countingBytes(300);
  Sha1Context context;
  sha1Init(&context);
  sha1Update(&context, data.data(), data.size(), true);
  EXPECT_EQ(toHex(data), toHex(countingBytes(300)));
}

}  // namespace

namespace {

TEST(Sha1, DataEndingAtAGuardPageIsReadNoFurther) {
  // 10 buffered bytes, then 118: one block completes the buffer, one is hashed in place and
  // the last 0..63 bytes end right at the guard page.
  for (const size_t tail : {0, 1, 54}) {
    const size_t size = 10 + 54 + 64 + tail;
    GuardedMemory memory(size);
    ASSERT_NE(memory.data(), nullptr);
    const Bytes data = countingBytes(size);
    memcpy(memory.data(), data.data(), size);
    Sha1Context context;
    sha1Init(&context);
    sha1Update(&context, memory.data(), 10, false);
    sha1Update(&context, memory.data() + 10, size - 10, false);
    uint32_t digest[SHA1_DIGEST_WORDS];
    sha1Final(&context, digest);
    Sha1Context reference;
    sha1Init(&reference);
    sha1Update(&reference, data.data(), data.size());
    uint32_t expected[SHA1_DIGEST_WORDS];
    sha1Final(&reference, expected);
    EXPECT_EQ(digestText(digest), digestText(expected)) << "tail " << tail;
  }
}

}  // namespace
