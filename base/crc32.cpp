// CRC-32 over tables built on first use: the classic 256-entry table for single bytes and
// seven derived ones that let eight bytes be folded into the register at once. Long buffers
// go to the carry-less multiplication path of crc32_x86.cpp where the processor has it.
#include "base/crc32.h"

#include "base/crc32_x86.h"

// Bytes folded in per step of the fast loop, one table each.
static const int CRC_SLICES = 8;

// crcTables[0][i] is the register change for the byte i followed by nothing;
// crcTables[k][i] the change for the byte i followed by k zero bytes. Zero until built;
// crcTables[0][1] is never zero once built, which is how crcUpdate tells.
static uint32_t crcTables[CRC_SLICES][256];

void crcInit() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ ((value & 1) != 0 ? CRC32_POLYNOMIAL : 0);
    crcTables[0][i] = value;
  }
  for (int k = 1; k < CRC_SLICES; ++k) {
    for (int i = 0; i < 256; ++i) {
      const uint32_t previous = crcTables[k - 1][i];
      crcTables[k][i] = (previous >> 8) ^ crcTables[0][previous & 0xFF];
    }
  }
}

static inline uint32_t crcStep(uint32_t crc, uint8_t byte) {
  return crcTables[0][(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

// Built from bytes so the result does not depend on the machine's byte order; compilers
// turn it into one load on little-endian machines.
static inline uint32_t readLittleEndian32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The bytewise rule is crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8). Because the rule is
// linear, eight bytes can be handled at once: xor the first four into the register, then
// each of the eight bytes of (register, next four data bytes) contributes the change of
// that byte followed by as many zero bytes as come after it. The eight lookups do not
// depend on each other, unlike eight single steps.
uint32_t crcUpdatePortable(uint32_t crc, const void* data, size_t length) {
  if (crcTables[0][1] == 0) crcInit();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (; length != 0 && (reinterpret_cast<uintptr_t>(p) & 7) != 0; --length) crc = crcStep(crc, *p++);
  for (; length >= 8; length -= 8, p += 8) {
    const uint32_t low = crc ^ readLittleEndian32(p);
    const uint32_t high = readLittleEndian32(p + 4);
    crc = crcTables[7][low & 0xFF] ^ crcTables[6][(low >> 8) & 0xFF] ^
          crcTables[5][(low >> 16) & 0xFF] ^ crcTables[4][low >> 24] ^
          crcTables[3][high & 0xFF] ^ crcTables[2][(high >> 8) & 0xFF] ^
          crcTables[1][(high >> 16) & 0xFF] ^ crcTables[0][high >> 24];
  }
  for (; length != 0; --length) crc = crcStep(crc, *p++);
  return crc;
}

uint32_t crcUpdate(uint32_t crc, const void* data, size_t length) {
  if (length >= CRC_FOLD_MINIMUM && crcUsesCarrylessMultiply()) {
    return crcUpdateFolding(crc, static_cast<const uint8_t*>(data), length);
  }
  return crcUpdatePortable(crc, data, length);
}
