// Which optional instruction-set extensions this processor has, for the few routines that
// have a faster path using them (CRC folding, AES rounds, SHA-1 rounds). Each fast path asks
// here and falls back to its portable code when a feature is missing.
#pragma once

#include "base/types.h"

// One bit per extension. All zero on processors other than x86.
const uint32_t CPU_FEATURE_SSE2 = 1u << 0;
const uint32_t CPU_FEATURE_SSSE3 = 1u << 1;
const uint32_t CPU_FEATURE_PCLMUL = 1u << 2;  // carry-less multiplication (PCLMULQDQ)
const uint32_t CPU_FEATURE_AES = 1u << 3;     // AES round instructions
const uint32_t CPU_FEATURE_SHA = 1u << 4;     // SHA-1 and SHA-256 round instructions

// The CPU_FEATURE_ bits of this processor, asked once and then remembered. Needs no C
// runtime, so the module can call it.
uint32_t cpuFeatures();

// True when every bit of `wanted` is present.
inline bool cpuHasFeatures(uint32_t wanted) { return (cpuFeatures() & wanted) == wanted; }
