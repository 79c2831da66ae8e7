// The AES instruction path of CBC decryption, for x86 processors with AES-NI. Only
// aes_decryptor.cpp calls it; other architectures get a stub that is never taken.
#pragma once

#include "crypt/aes_decryptor.h"

// Decrypts `blocks` whole blocks from input to output (the same buffer or not overlapping),
// continuing and then updating cipher->chain, exactly as the table path does. Only valid
// when aesUsesCpuInstructions().
void decryptBlocksWithInstructions(AesDecryptor* cipher, const uint8_t* input, int32_t blocks, uint8_t* output);
