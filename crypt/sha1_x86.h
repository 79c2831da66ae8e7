// The SHA instruction path of the SHA-1 compression, for x86 processors that have them.
// Only sha1.cpp calls it; other architectures get a stub that is never taken.
#pragma once

#include "crypt/sha1.h"

// sha1Transform with the SHA instructions; only valid when sha1UsesCpuInstructions().
void sha1TransformWithInstructions(uint32_t state[SHA1_DIGEST_WORDS], uint8_t* block, bool storeSchedule);
