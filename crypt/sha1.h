// SHA-1 for the password key derivation, with one departure from a plain SHA-1 that the
// older key scheme depends on: without keepInput, a block hashed straight from the caller's
// memory is left holding the last 16 words of its message schedule (see sha1Update).
// The digests themselves are always the standard ones.
#pragma once

#include "base/types.h"

const int SHA1_BLOCK_SIZE = 64;
const int SHA1_DIGEST_WORDS = 5;

// A running hash. Plain data: copy it by value to read an intermediate digest.
struct Sha1Context {
  uint32_t state[SHA1_DIGEST_WORDS];
  uint32_t countLow;  // bits hashed so far, low and high word
  uint32_t countHigh;
  uint8_t buffer[SHA1_BLOCK_SIZE];  // bytes of the block being filled
};

// Starts a hash: the standard initial state, nothing hashed.
void sha1Init(Sha1Context* context);

// Hashes `length` bytes. With keepInput the data is only read. Without it, every whole
// 64-byte block that is hashed directly from `data` (rather than through the context's
// buffer) is overwritten with its schedule words W[64..79], each stored low byte first;
// the older key scheme hashes a buffer again after this has happened to it.
void sha1Update(Sha1Context* context, uint8_t* data, size_t length, bool keepInput);

// Hashes read-only data.
inline void sha1Update(Sha1Context* context, const uint8_t* data, size_t length) {
  sha1Update(context, const_cast<uint8_t*>(data), length, true);
}

// Compresses one 64-byte block into state: the step sha1Update runs per block. With
// storeSchedule the block is left holding W[64..79], each word low byte first. Uses the
// processor's SHA instructions where it has them (sha1UsesCpuInstructions).
void sha1Transform(uint32_t state[SHA1_DIGEST_WORDS], uint8_t* block, bool storeSchedule);

// sha1Transform in plain integer code on every processor: the reference the SHA instruction
// path is tested and measured against.
void sha1TransformPortable(uint32_t state[SHA1_DIGEST_WORDS], uint8_t* block, bool storeSchedule);
// The same as one loop of 80 rounds, which the size-optimised module uses as its portable
// form; slower than the unrolled rounds, a fifth of their size.
void sha1TransformCompact(uint32_t state[SHA1_DIGEST_WORDS], uint8_t* block, bool storeSchedule);

// True when this build and processor let sha1Transform use the SHA instructions (with the
// same results, the rewritten block included).
bool sha1UsesCpuInstructions();

// Pads, delivers the five state words (the digest as numbers: its bytes are word 0 high
// byte first, then word 1 ...) and clears the context.
void sha1Final(Sha1Context* context, uint32_t digest[SHA1_DIGEST_WORDS]);
