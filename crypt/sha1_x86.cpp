// The SHA-1 compression with the SHA instructions (SHA1RNDS4 and friends), for x86
// processors that have them; sha1.cpp calls it only after sha1UsesCpuInstructions said yes.
// Built with a per-function target, so the rest of the program keeps the baseline
// instruction set. Other architectures compile only the stub.
#include "crypt/sha1_x86.h"

#include "base/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)

// The instructions work on four words at a time, the earliest in the highest lane: the
// working variables as (A, B, C, D) plus E alone, the schedule as groups of four words.
// SHA1RNDS4 runs four rounds given the group's words with E added to the first; SHA1NEXTE
// gives that E for the next group (A of four rounds before, rotated by 30) added to the
// next group's first word; SHA1MSG1 and SHA1MSG2 compute the next four schedule words from
// the last sixteen. The groups are kept in a ring of four vectors, so after the last round
// the ring holds W[64..79], which the older key scheme wants written back to the block.

namespace {

#define SHA1_ROUNDS_TARGET __attribute__((target("sha,ssse3")))

// Vector types spelled out rather than taken from the intrinsics headers, which pull in
// the C library's stdlib.h.
typedef int WordVector __attribute__((vector_size(16)));
typedef int UnalignedWordVector __attribute__((vector_size(16), aligned(1), may_alias));
typedef char ByteVector __attribute__((vector_size(16)));

// Four-word groups of the schedule kept at once: W[t-16..t-1] for the next group t.
const int RING_GROUPS = 4;
const int GROUP_BYTES = 16;
// Groups of four rounds with the same round function (and constant): 20 rounds each.
const int GROUPS_PER_FUNCTION = 5;
const int GROUPS = 4 * GROUPS_PER_FUNCTION;

SHA1_ROUNDS_TARGET inline WordVector reverseWords(WordVector v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0); }

SHA1_ROUNDS_TARGET inline WordVector loadWords(const void* p) {
  return *reinterpret_cast<const UnalignedWordVector*>(p);
}

SHA1_ROUNDS_TARGET inline void storeWords(void* p, WordVector value) {
  *reinterpret_cast<UnalignedWordVector*>(p) = value;
}

// Four big-endian message words, the first in the highest lane: all sixteen bytes reversed.
SHA1_ROUNDS_TARGET inline WordVector loadMessage(const uint8_t* p) {
  const ByteVector bytes = ByteVector(loadWords(p));
  return WordVector(
      __builtin_shufflevector(bytes, bytes, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
}

// The next schedule group from the four before it, oldest first.
SHA1_ROUNDS_TARGET inline WordVector nextMessage(WordVector w16, WordVector w12, WordVector w8, WordVector w4) {
  return __builtin_ia32_sha1msg2(__builtin_ia32_sha1msg1(w16, w12) ^ w8, w4);
}

// Four rounds of group g >= 1; previous holds (A, B, C, D) from before group g - 1.
template <int FUNCTION>
SHA1_ROUNDS_TARGET inline void fourRounds(WordVector* abcd, WordVector* previous, WordVector message) {
  const WordVector e = __builtin_ia32_sha1nexte(*previous, message);
  *previous = *abcd;
  *abcd = __builtin_ia32_sha1rnds4(*abcd, e, FUNCTION);
}

// Groups first to last of one round function, each computing its schedule group first.
template <int FUNCTION>
SHA1_ROUNDS_TARGET inline void scheduledRounds(int first, int last, WordVector ring[RING_GROUPS], WordVector* abcd,
                                               WordVector* previous) {
#if !defined(__OPTIMIZE_SIZE__)
#pragma GCC unroll 5
#endif
  for (int g = first; g <= last; ++g) {
    WordVector& message = ring[g % RING_GROUPS];
    message = nextMessage(message, ring[(g + 1) % RING_GROUPS], ring[(g + 2) % RING_GROUPS],
                          ring[(g + 3) % RING_GROUPS]);
    fourRounds<FUNCTION>(abcd, previous, message);
  }
}

}  // namespace

bool sha1UsesCpuInstructions() { return cpuHasFeatures(CPU_FEATURE_SHA | CPU_FEATURE_SSSE3 | CPU_FEATURE_SSE2); }

// 32-bit callers may only keep the stack 4-byte aligned; realign it for vector spills.
#if defined(__i386__)
__attribute__((force_align_arg_pointer))
#endif
SHA1_ROUNDS_TARGET void sha1TransformWithInstructions(uint32_t state[SHA1_DIGEST_WORDS], uint8_t* block,
                                                      bool storeSchedule) {
  const WordVector startAbcd = reverseWords(loadWords(state));
  const WordVector startE = {0, 0, 0, int(state[4])};
  WordVector ring[RING_GROUPS];
  for (int i = 0; i < RING_GROUPS; ++i) ring[i] = loadMessage(block + GROUP_BYTES * i);
  // Group 0 takes E from the state rather than from SHA1NEXTE.
  WordVector previous = startAbcd;
  WordVector abcd = __builtin_ia32_sha1rnds4(startAbcd, startE + ring[0], 0);
  fourRounds<0>(&abcd, &previous, ring[1]);
  fourRounds<0>(&abcd, &previous, ring[2]);
  fourRounds<0>(&abcd, &previous, ring[3]);
  scheduledRounds<0>(RING_GROUPS, GROUPS_PER_FUNCTION - 1, ring, &abcd, &previous);
  scheduledRounds<1>(GROUPS_PER_FUNCTION, 2 * GROUPS_PER_FUNCTION - 1, ring, &abcd, &previous);
  scheduledRounds<2>(2 * GROUPS_PER_FUNCTION, 3 * GROUPS_PER_FUNCTION - 1, ring, &abcd, &previous);
  scheduledRounds<3>(3 * GROUPS_PER_FUNCTION, GROUPS - 1, ring, &abcd, &previous);
  // E after the last group is A from before it, rotated: SHA1NEXTE adds it to the start E.
  const WordVector e = __builtin_ia32_sha1nexte(previous, startE);
  storeWords(state, reverseWords(abcd + startAbcd));
  state[4] = uint32_t(e[3]);
  if (storeSchedule) {
    // Ring slot s holds W[64 + 4s .. 67 + 4s]; stored in order, each word low byte first.
    for (int i = 0; i < RING_GROUPS; ++i) storeWords(block + GROUP_BYTES * i, reverseWords(ring[i]));
  }
}

#else

bool sha1UsesCpuInstructions() { return false; }

void sha1TransformWithInstructions(uint32_t /*state*/[SHA1_DIGEST_WORDS], uint8_t* /*block*/,
                                   bool /*storeSchedule*/) {}

#endif
