// SHA-1 (FIPS 180) with the in-place schedule behaviour described in sha1.h. The message
// schedule is a ring of 16 words; after the 80 rounds slot s holds W[64 + s], which is what
// the older key scheme finds in a block hashed from its own buffer. Where the processor has
// SHA instructions, sha1Transform hands the block to sha1_x86.cpp instead.
#include "crypt/sha1.h"

#include "crypt/crypt_common.h"
#include "crypt/sha1_x86.h"

namespace {

// The standard initial state.
const uint32_t SHA1_INITIAL_STATE[SHA1_DIGEST_WORDS] = {0x67452301, 0xEFCDAB89, 0x98BADCFE,
                                                         0x10325476, 0xC3D2E1F0};
// Round constants of the four groups of 20 rounds.
const uint32_t SHA1_K0 = 0x5A827999;
const uint32_t SHA1_K1 = 0x6ED9EBA1;
const uint32_t SHA1_K2 = 0x8F1BBCDC;
const uint32_t SHA1_K3 = 0xCA62C1D6;
// The block as big-endian words; also the length of the schedule ring.
const int SHA1_BLOCK_WORDS = SHA1_BLOCK_SIZE / 4;
// Padding: the bit count takes the last 8 bytes of the final block.
const uint32_t SHA1_LENGTH_OFFSET = SHA1_BLOCK_SIZE - 8;
const uint8_t SHA1_PAD_START = 0x80;

inline uint32_t rotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t loadBigEndian(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline void storeBigEndian(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value >> 24);
  p[1] = uint8_t(value >> 16);
  p[2] = uint8_t(value >> 8);
  p[3] = uint8_t(value);
}

inline void storeLittleEndian(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value);
  p[1] = uint8_t(value >> 8);
  p[2] = uint8_t(value >> 16);
  p[3] = uint8_t(value >> 24);
}

// The round functions of the four groups.
#define SHA1_CHOOSE(b, c, d) ((((c) ^ (d)) & (b)) ^ (d))
#define SHA1_PARITY(b, c, d) ((b) ^ (c) ^ (d))
#define SHA1_MAJORITY(b, c, d) ((((b) | (c)) & (d)) | ((b) & (c)))

// Schedule word t: the loaded word for t < 16, else computed from W[t-3], W[t-8], W[t-14]
// and W[t-16] (ring slots t+13, t+8, t+2 and t, mod 16) over ring slot t mod 16.
#define SHA1_LOADED(t) w[t]
#define SHA1_EXPANDED(t)                                                                 \
  (w[(t) & 15] =                                                                         \
       rotateLeft(w[((t) + 13) & 15] ^ w[((t) + 8) & 15] ^ w[((t) + 2) & 15] ^ w[(t) & 15], \
                  1))

// One round; the caller rotates the roles of the five variables instead of moving values.
#define SHA1_ROUND(a, b, c, d, e, f, k, word)             \
  e += rotateLeft(a, 5) + f(b, c, d) + (k) + (word); \
  b = rotateLeft(b, 30);

// Five rounds bring the roles back to where they started.
#define SHA1_FIVE(f, k, word, t)                   \
  SHA1_ROUND(a, b, c, d, e, f, k, word(t))         \
  SHA1_ROUND(e, a, b, c, d, f, k, word((t) + 1))   \
  SHA1_ROUND(d, e, a, b, c, f, k, word((t) + 2))   \
  SHA1_ROUND(c, d, e, a, b, f, k, word((t) + 3))   \
  SHA1_ROUND(b, c, d, e, a, f, k, word((t) + 4))

// Where speed is asked for, the loops below are unrolled completely, so every schedule
// index becomes a constant; the size-optimised module keeps them as loops, at half the size.
#if defined(__OPTIMIZE_SIZE__)
#define SHA1_UNROLL_GROUPS
#else
#define SHA1_UNROLL_GROUPS _Pragma("GCC unroll 4")
#endif

// Both forms of the rounds start and end alike: the block read as the schedule's first
// words, then the working variables added to the state and, for the older key scheme, the
// schedule ring written back over the block.
void loadSchedule(const uint8_t* block, uint32_t w[SHA1_BLOCK_WORDS]) {
  for (int i = 0; i < SHA1_BLOCK_WORDS; ++i) w[i] = loadBigEndian(block + 4 * i);
}

void finishTransform(uint32_t state[SHA1_DIGEST_WORDS], const uint32_t working[SHA1_DIGEST_WORDS],
                     const uint32_t w[SHA1_BLOCK_WORDS], uint8_t* block, bool storeSchedule) {
  for (int i = 0; i < SHA1_DIGEST_WORDS; ++i) state[i] += working[i];
  if (storeSchedule) {
    for (int i = 0; i < SHA1_BLOCK_WORDS; ++i) storeLittleEndian(block + 4 * i, w[i]);
  }
}

}  // namespace

// The size-optimised module takes the loop of 80 rounds below instead: a fifth of the size.
void sha1TransformPortable(uint32_t state[SHA1_DIGEST_WORDS], uint8_t* block, bool storeSchedule) {
#if defined(__OPTIMIZE_SIZE__)
  sha1TransformCompact(state, block, storeSchedule);
  return;
#endif
  uint32_t w[SHA1_BLOCK_WORDS];
  loadSchedule(block, w);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  SHA1_UNROLL_GROUPS
  for (int t = 0; t < 15; t += 5) {
    SHA1_FIVE(SHA1_CHOOSE, SHA1_K0, SHA1_LOADED, t)
  }
  SHA1_ROUND(a, b, c, d, e, SHA1_CHOOSE, SHA1_K0, w[15])
  SHA1_ROUND(e, a, b, c, d, SHA1_CHOOSE, SHA1_K0, SHA1_EXPANDED(16))
  SHA1_ROUND(d, e, a, b, c, SHA1_CHOOSE, SHA1_K0, SHA1_EXPANDED(17))
  SHA1_ROUND(c, d, e, a, b, SHA1_CHOOSE, SHA1_K0, SHA1_EXPANDED(18))
  SHA1_ROUND(b, c, d, e, a, SHA1_CHOOSE, SHA1_K0, SHA1_EXPANDED(19))
  SHA1_UNROLL_GROUPS
  for (int t = 20; t < 40; t += 5) {
    SHA1_FIVE(SHA1_PARITY, SHA1_K1, SHA1_EXPANDED, t)
  }
  SHA1_UNROLL_GROUPS
  for (int t = 40; t < 60; t += 5) {
    SHA1_FIVE(SHA1_MAJORITY, SHA1_K2, SHA1_EXPANDED, t)
  }
  SHA1_UNROLL_GROUPS
  for (int t = 60; t < 80; t += 5) {
    SHA1_FIVE(SHA1_PARITY, SHA1_K3, SHA1_EXPANDED, t)
  }
  const uint32_t working[SHA1_DIGEST_WORDS] = {a, b, c, d, e};
  finishTransform(state, working, w, block, storeSchedule);
}

void sha1TransformCompact(uint32_t state[SHA1_DIGEST_WORDS], uint8_t* block, bool storeSchedule) {
  uint32_t w[SHA1_BLOCK_WORDS];
  loadSchedule(block, w);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int t = 0; t < 80; ++t) {
    const uint32_t word = t < SHA1_BLOCK_WORDS ? w[t] : SHA1_EXPANDED(t);
    uint32_t mixed;
    uint32_t constant;
    if (t < 20) {
      mixed = SHA1_CHOOSE(b, c, d);
      constant = SHA1_K0;
    } else if (t < 40) {
      mixed = SHA1_PARITY(b, c, d);
      constant = SHA1_K1;
    } else if (t < 60) {
      mixed = SHA1_MAJORITY(b, c, d);
      constant = SHA1_K2;
    } else {
      mixed = SHA1_PARITY(b, c, d);
      constant = SHA1_K3;
    }
    const uint32_t next = rotateLeft(a, 5) + mixed + e + constant + word;
    e = d;
    d = c;
    c = rotateLeft(b, 30);
    b = a;
    a = next;
  }
  const uint32_t working[SHA1_DIGEST_WORDS] = {a, b, c, d, e};
  finishTransform(state, working, w, block, storeSchedule);
}

// The size-optimised module leaves the SHA instructions out: it derives one key per archive,
// where the loop's few extra milliseconds cost less than the instructions' code.
void sha1Transform(uint32_t state[SHA1_DIGEST_WORDS], uint8_t* block, bool storeSchedule) {
#if !defined(__OPTIMIZE_SIZE__)
  if (sha1UsesCpuInstructions()) {
    sha1TransformWithInstructions(state, block, storeSchedule);
    return;
  }
#endif
  sha1TransformPortable(state, block, storeSchedule);
}

namespace {

void copyBytes(uint8_t* to, const uint8_t* from, size_t count) {
  while (count-- != 0) *to++ = *from++;
}

void addBitCount(Sha1Context* context, size_t length) {
  const uint32_t lowBits = uint32_t(length) << 3;
  context->countLow += lowBits;
  if (context->countLow < lowBits) ++context->countHigh;
  context->countHigh += uint32_t(uint64_t(length) >> 29);
}

}  // namespace

void sha1Init(Sha1Context* context) {
  for (int i = 0; i < SHA1_DIGEST_WORDS; ++i) context->state[i] = SHA1_INITIAL_STATE[i];
  context->countLow = 0;
  context->countHigh = 0;
}

void sha1Update(Sha1Context* context, uint8_t* data, size_t length, bool keepInput) {
  size_t waiting = (context->countLow >> 3) % SHA1_BLOCK_SIZE;
  addBitCount(context, length);
  size_t taken = 0;
  if (waiting + length >= size_t(SHA1_BLOCK_SIZE)) {
    taken = SHA1_BLOCK_SIZE - waiting;
    copyBytes(context->buffer + waiting, data, taken);
    // The buffer is refilled completely before its next use, so what the transform
    // leaves in it never matters.
    sha1Transform(context->state, context->buffer, false);
    for (; length - taken >= size_t(SHA1_BLOCK_SIZE); taken += SHA1_BLOCK_SIZE) {
      sha1Transform(context->state, data + taken, !keepInput);
    }
    waiting = 0;
  }
  copyBytes(context->buffer + waiting, data + taken, length - taken);
}

void sha1Final(Sha1Context* context, uint32_t digest[SHA1_DIGEST_WORDS]) {
  uint32_t waiting = (context->countLow >> 3) % SHA1_BLOCK_SIZE;
  uint8_t* const buffer = context->buffer;
  buffer[waiting++] = SHA1_PAD_START;
  if (waiting > SHA1_LENGTH_OFFSET) {
    while (waiting < uint32_t(SHA1_BLOCK_SIZE)) buffer[waiting++] = 0;
    sha1Transform(context->state, buffer, false);
    waiting = 0;
  }
  while (waiting < SHA1_LENGTH_OFFSET) buffer[waiting++] = 0;
  storeBigEndian(buffer + SHA1_LENGTH_OFFSET, context->countHigh);
  storeBigEndian(buffer + SHA1_LENGTH_OFFSET + 4, context->countLow);
  sha1Transform(context->state, buffer, false);
  for (int i = 0; i < SHA1_DIGEST_WORDS; ++i) digest[i] = context->state[i];
  wipeSecret(context, sizeof(*context));
}
