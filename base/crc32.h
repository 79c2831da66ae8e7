// The standard reflected CRC-32 (polynomial 0xEDB88320) of the archive format, the packed
// data, filter code and the message catalog. The register is not inverted here: callers
// start from CRC32_START and complement the end result when they want the usual CRC value.
#pragma once

#include "base/types.h"

const uint32_t CRC32_START = 0xFFFFFFFF;
// The CRC-32 polynomial 0x04C11DB7 with its bits reversed, as the register shifts right.
const uint32_t CRC32_POLYNOMIAL = 0xEDB88320;

// Fills the table; refilling gives the same values. crcUpdate calls it on first use.
void crcInit();
// Runs the register over length bytes of data and returns it. Consecutive pieces give the
// same result as one call over the whole. Long buffers go through carry-less multiplication
// where the processor has it (crcUsesCarrylessMultiply), with the same results.
uint32_t crcUpdate(uint32_t crc, const void* data, size_t length);

// crcUpdate through the tables only, on every processor: the reference the faster path is
// tested and measured against.
uint32_t crcUpdatePortable(uint32_t crc, const void* data, size_t length);

// True when this build and processor let crcUpdate fold long buffers with carry-less
// multiplication.
bool crcUsesCarrylessMultiply();
