// The seven filter programs that occur in practice, recognised by code length and CRC-32
// and run natively instead of being interpreted: x86 call (and jump) targets, Itanium
// branches, byte deltas, predicted RGB pixels and audio samples, escaped capitals.
#pragma once

#include "base/types.h"
#include "unpack/filter_vm.h"

enum FilterBuiltin : uint8_t {
  BUILTIN_NONE,
  BUILTIN_X86_CALL,
  BUILTIN_X86_CALL_JUMP,
  BUILTIN_ITANIUM_BRANCH,
  BUILTIN_RGB_IMAGE,
  BUILTIN_AUDIO,
  BUILTIN_DELTA,
  BUILTIN_TEXT_CASE,
};

// The routine whose program these code bytes are, or BUILTIN_NONE.
FilterBuiltin findBuiltin(const uint8_t* code, uint32_t length);

// Runs a routine over the machine's memory as a run has set it up: the data at address 0,
// its size in R4, parameters in R0 and R1, the output's file position in R6. The routines
// leave the output offset and size in the global area. Unknown numbers do nothing.
void runBuiltin(FilterVm* vm, uint32_t routine);
