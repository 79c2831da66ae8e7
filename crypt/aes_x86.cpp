// AES-128 CBC decryption with the AES-NI round instructions, for x86 processors that have
// them; aes_decryptor.cpp calls it only after aesUsesCpuInstructions said yes. Built with a
// per-function target, so the rest of the program keeps the baseline instruction set.
// Other architectures compile only the stub.
#include "crypt/aes_x86.h"

#include "base/cpu_features.h"
#include "crypt/crypt_common.h"

#if defined(__x86_64__) || defined(__i386__)

// AESDEC is one round of the equivalent inverse cipher (InvShiftRows, InvSubBytes,
// InvMixColumns, then the round key) and AESDECLAST the final round without InvMixColumns,
// so the decryptor's schedule (inner round keys already through InvMixColumns) feeds them
// directly, once its words are in the instructions' byte order. CBC decryption has no
// dependency between blocks (plaintext i is D(ciphertext i) xor ciphertext i-1), so a group
// of blocks goes through the rounds together and hides each instruction's latency.

namespace {

#define AES_ROUNDS_TARGET __attribute__((target("aes,sse2")))

// Vector types spelled out rather than taken from the intrinsics headers, which pull in
// the C library's stdlib.h.
typedef long long Vector __attribute__((vector_size(16)));
typedef long long UnalignedVector __attribute__((vector_size(16), aligned(1), may_alias));
typedef int WordVector __attribute__((vector_size(16)));

// Blocks decrypted side by side: enough to cover the round instruction's latency on
// processors that start two of them per cycle.
const int GROUP_BLOCKS = 8;

AES_ROUNDS_TARGET inline Vector loadBlock(const uint8_t* p) { return *reinterpret_cast<const UnalignedVector*>(p); }

AES_ROUNDS_TARGET inline void storeBlock(uint8_t* p, Vector value) { *reinterpret_cast<UnalignedVector*>(p) = value; }

// The schedule keeps each column as a number with row 0 in the high byte; the instructions
// want the bytes in state order, row 0 first.
AES_ROUNDS_TARGET inline Vector roundKeyVector(const uint32_t words[AES_COLUMNS]) {
  const WordVector vector = {int(__builtin_bswap32(words[0])), int(__builtin_bswap32(words[1])),
                             int(__builtin_bswap32(words[2])), int(__builtin_bswap32(words[3]))};
  return Vector(vector);
}

AES_ROUNDS_TARGET inline Vector decryptBlock(Vector block, const Vector keys[AES_ROUNDS + 1]) {
  block ^= keys[AES_ROUNDS];
  for (int round = AES_ROUNDS - 1; round > 0; --round) block = __builtin_ia32_aesdec128(block, keys[round]);
  return __builtin_ia32_aesdeclast128(block, keys[0]);
}

}  // namespace

bool aesUsesCpuInstructions() { return cpuHasFeatures(CPU_FEATURE_AES | CPU_FEATURE_SSE2); }

// 32-bit callers may only keep the stack 4-byte aligned; realign it for vector spills.
#if defined(__i386__)
__attribute__((force_align_arg_pointer))
#endif
AES_ROUNDS_TARGET void decryptBlocksWithInstructions(AesDecryptor* cipher, const uint8_t* input, int32_t blocks,
                                                     uint8_t* output) {
  Vector keys[AES_ROUNDS + 1];
  for (int round = 0; round <= AES_ROUNDS; ++round) keys[round] = roundKeyVector(cipher->roundKeys[round]);
  Vector previous = loadBlock(cipher->chain);
  for (; blocks >= GROUP_BLOCKS; blocks -= GROUP_BLOCKS) {
    // Every ciphertext block of the group is read before any output is written, so
    // in-place use is safe.
    Vector ciphertext[GROUP_BLOCKS];
    Vector state[GROUP_BLOCKS];
    for (int i = 0; i < GROUP_BLOCKS; ++i) {
      ciphertext[i] = loadBlock(input + i * AES_BLOCK_SIZE);
      state[i] = ciphertext[i] ^ keys[AES_ROUNDS];
    }
    for (int round = AES_ROUNDS - 1; round > 0; --round) {
      for (int i = 0; i < GROUP_BLOCKS; ++i) state[i] = __builtin_ia32_aesdec128(state[i], keys[round]);
    }
    for (int i = 0; i < GROUP_BLOCKS; ++i) {
      storeBlock(output + i * AES_BLOCK_SIZE, __builtin_ia32_aesdeclast128(state[i], keys[0]) ^ previous);
      previous = ciphertext[i];
    }
    input += GROUP_BLOCKS * AES_BLOCK_SIZE;
    output += GROUP_BLOCKS * AES_BLOCK_SIZE;
  }
  for (; blocks > 0; --blocks) {
    const Vector ciphertext = loadBlock(input);
    storeBlock(output, decryptBlock(ciphertext, keys) ^ previous);
    previous = ciphertext;
    input += AES_BLOCK_SIZE;
    output += AES_BLOCK_SIZE;
  }
  storeBlock(cipher->chain, previous);
  // The vectors held the whole key schedule.
  wipeSecret(keys, sizeof(keys));
}

#else

bool aesUsesCpuInstructions() { return false; }

void decryptBlocksWithInstructions(AesDecryptor* /*cipher*/, const uint8_t* /*input*/, int32_t /*blocks*/,
                                   uint8_t* /*output*/) {}

#endif
