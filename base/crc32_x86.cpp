// CRC-32 of long buffers by folding 16-byte blocks with carry-less multiplication
// (PCLMULQDQ), for x86 processors that have it; crc32.cpp calls it only after
// crcUsesCarrylessMultiply said yes. Built with a per-function target, so the rest of the
// program keeps the baseline instruction set. Other architectures compile only the stub.
#include "base/crc32_x86.h"

#include "base/cpu_features.h"
#include "base/crc32.h"

#if defined(__x86_64__) || defined(__i386__)

// The math. A buffer is a polynomial over GF(2): the CRC register after it is
// (data * x^32) mod P, with the incoming register xored into the first four bytes. Because
// only the remainder matters, a 128-bit block A followed by d more bits of data can be
// replaced by anything congruent to A * x^d placed over the block d bits later. Splitting
// A into its high half H and low half L,
//     A * x^d = H * x^(d+64) + L * x^d  ==  H * (x^(d+64) mod P) + L * (x^d mod P),
// two 64 x 32-bit carry-less products whose sum has at most 95 bits and so fits the later
// block: xor it in and go on. Four blocks in flight (64-byte strides, d = 512) keep the
// multiplier busy; they are folded into one (d = 128) at the end, and the last 128-bit
// value is reduced by the tables, as the CRC of its 16 bytes from a zero register.
//
// The register is reflected: the first byte's lowest bit is the highest power. Loaded
// little-endian into a vector, bit i of a 128-bit block is the coefficient of x^(127-i),
// so the low 64-bit lane is H and the high lane is L, each with bit j standing for
// x^(63-j). The product of two such 64-bit values has bit m standing for x^(126-m): read
// as a block it is the product times x. Each constant is therefore x^(d+63) or x^(d-1)
// mod P, reversed into bits 32..63 of its lane (bit j for x^(63-j)).

namespace {

#define CRC_FOLD_TARGET __attribute__((target("pclmul,sse2")))

// Vector types spelled out rather than taken from the intrinsics headers, which pull in
// the C library's stdlib.h.
typedef long long Vector __attribute__((vector_size(16)));
typedef long long UnalignedVector __attribute__((vector_size(16), aligned(1), may_alias));

// The polynomial in the usual bit order (bit k is the coefficient of x^k; x^32 implied).
constexpr uint32_t reverseBits(uint32_t value) {
  uint32_t reversed = 0;
  for (int bit = 0; bit < 32; ++bit) reversed |= ((value >> bit) & 1) << (31 - bit);
  return reversed;
}
constexpr uint32_t CRC_POLYNOMIAL_NORMAL = reverseBits(CRC32_POLYNOMIAL);

// x^n mod P in the usual bit order.
constexpr uint32_t powerOfX(int n) {
  uint32_t remainder = 1;
  for (int i = 0; i < n; ++i) {
    remainder = (remainder << 1) ^ ((remainder >> 31) != 0 ? CRC_POLYNOMIAL_NORMAL : 0);
  }
  return remainder;
}

// The lane constant for multiplying by x^n mod P (see above: one power less, reflected).
constexpr long long foldConstant(int n) { return (long long)(uint64_t(reverseBits(powerOfX(n - 1))) << 32); }

const int BLOCK_BITS = 128;
const int LANE_BITS = 64;
// Blocks folded side by side in the main loop.
const int STRIDE_BLOCKS = 4;
const size_t BLOCK_BYTES = BLOCK_BITS / 8;
const size_t STRIDE_BYTES = STRIDE_BLOCKS * BLOCK_BYTES;
static_assert(CRC_FOLD_MINIMUM >= STRIDE_BYTES, "the first stride is loaded unconditionally");

// Constants for the high and the low lane, folding over one stride or one block.
const long long FOLD_STRIDE_HIGH = foldConstant(STRIDE_BLOCKS * BLOCK_BITS + LANE_BITS);
const long long FOLD_STRIDE_LOW = foldConstant(STRIDE_BLOCKS * BLOCK_BITS);
const long long FOLD_BLOCK_HIGH = foldConstant(BLOCK_BITS + LANE_BITS);
const long long FOLD_BLOCK_LOW = foldConstant(BLOCK_BITS);

// PCLMULQDQ operand selectors: the low lanes of both operands, the high lanes of both.
const int MULTIPLY_LOW_LANES = 0x00;
const int MULTIPLY_HIGH_LANES = 0x11;

CRC_FOLD_TARGET inline Vector loadBlock(const uint8_t* p) { return *reinterpret_cast<const UnalignedVector*>(p); }

// A block carried forward by the distance its constants stand for.
CRC_FOLD_TARGET inline Vector fold(Vector block, Vector constants) {
  return __builtin_ia32_pclmulqdq128(block, constants, MULTIPLY_LOW_LANES) ^
         __builtin_ia32_pclmulqdq128(block, constants, MULTIPLY_HIGH_LANES);
}

}  // namespace

bool crcUsesCarrylessMultiply() { return cpuHasFeatures(CPU_FEATURE_PCLMUL | CPU_FEATURE_SSE2); }

// 32-bit callers may only keep the stack 4-byte aligned; realign it for vector spills.
#if defined(__i386__)
__attribute__((force_align_arg_pointer))
#endif
CRC_FOLD_TARGET uint32_t crcUpdateFolding(uint32_t crc, const uint8_t* data, size_t length) {
  const Vector byStride = {FOLD_STRIDE_HIGH, FOLD_STRIDE_LOW};
  const Vector byBlock = {FOLD_BLOCK_HIGH, FOLD_BLOCK_LOW};
  const Vector incoming = {(long long)crc, 0};
  Vector x0 = loadBlock(data) ^ incoming;
  Vector x1 = loadBlock(data + BLOCK_BYTES);
  Vector x2 = loadBlock(data + 2 * BLOCK_BYTES);
  Vector x3 = loadBlock(data + 3 * BLOCK_BYTES);
  data += STRIDE_BYTES;
  length -= STRIDE_BYTES;
  for (; length >= STRIDE_BYTES; data += STRIDE_BYTES, length -= STRIDE_BYTES) {
    x0 = fold(x0, byStride) ^ loadBlock(data);
    x1 = fold(x1, byStride) ^ loadBlock(data + BLOCK_BYTES);
    x2 = fold(x2, byStride) ^ loadBlock(data + 2 * BLOCK_BYTES);
    x3 = fold(x3, byStride) ^ loadBlock(data + 3 * BLOCK_BYTES);
  }
  Vector x = fold(fold(fold(x0, byBlock) ^ x1, byBlock) ^ x2, byBlock) ^ x3;
  for (; length >= BLOCK_BYTES; data += BLOCK_BYTES, length -= BLOCK_BYTES) x = fold(x, byBlock) ^ loadBlock(data);
  uint8_t last[BLOCK_BYTES];
  *reinterpret_cast<UnalignedVector*>(last) = x;
  return crcUpdatePortable(crcUpdatePortable(0, last, BLOCK_BYTES), data, length);
}

#else

bool crcUsesCarrylessMultiply() { return false; }

uint32_t crcUpdateFolding(uint32_t crc, const uint8_t* data, size_t length) {
  return crcUpdatePortable(crc, data, length);
}

#endif
