// The compact encoding of Unicode names: UTF-16 coded against the entry's 8-bit name, so
// that characters shared with it cost next to nothing.
#pragma once

#include "base/types.h"

// Decodes `encoded` (encodedSize bytes, after the zero that ends the 8-bit name) against
// `name` (the 8-bit name, nameLength bytes) into wide (capacity units, always terminated).
// Positions past the 8-bit name read as zero.
void decodeCompactName(const uint8_t* name, uint32_t nameLength, const uint8_t* encoded,
                       uint32_t encodedSize, WideChar* wide, uint32_t capacity);
