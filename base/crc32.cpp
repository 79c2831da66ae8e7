// CRC-32 with one 256-entry table, built on first use.
#include "base/crc32.h"

// The reflected form of the CRC-32 polynomial 0x04C11DB7.
static const uint32_t CRC_POLYNOMIAL = 0xEDB88320;

// Entry i is the register change for the byte i. Zero until built; entry 1 is never zero
// once built, which is how crcUpdate tells.
static uint32_t crcTable[256];

void crcInit() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ ((value & 1) != 0 ? CRC_POLYNOMIAL : 0);
    crcTable[i] = value;
  }
}

static inline uint32_t crcStep(uint32_t crc) { return crcTable[crc & 0xFF] ^ (crc >> 8); }

// Built from bytes so the result does not depend on the machine's byte order; compilers
// turn it into one load on little-endian machines.
static inline uint32_t readLittleEndian32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The bytewise rule is crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8). Over four bytes the data
// bytes only ever meet the register's low byte one after the other, so xor-ing all four
// into the register first and then taking four table steps gives the same result.
uint32_t crcUpdate(uint32_t crc, const void* data, size_t length) {
  if (crcTable[1] == 0) crcInit();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (; length != 0 && (reinterpret_cast<uintptr_t>(p) & 7) != 0; --length) {
    crc = crcStep(crc ^ *p++);
  }
  for (; length >= 8; length -= 8, p += 8) {
    crc ^= readLittleEndian32(p);
    crc = crcStep(crcStep(crcStep(crcStep(crc))));
    crc ^= readLittleEndian32(p + 4);
    crc = crcStep(crcStep(crcStep(crcStep(crc))));
  }
  for (; length != 0; --length) crc = crcStep(crc ^ *p++);
  return crc;
}
