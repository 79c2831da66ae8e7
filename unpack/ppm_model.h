// The context model that decodes the PPM blocks of the LZ stream, one byte per call.
// Not implemented yet: no block can start, so a PPM block stops its file with a reject
// reason. The decoder already makes every call a real model needs.
#pragma once

#include "base/types.h"

struct PackedInput;

struct PpmModel {
  // Placeholder for the model's arena and statistics.
  uint8_t reserved;

  // An empty model (no arena) that reads from input.
  void init(PackedInput* input);
  // Reads a block header from the byte-aligned input; may store a new escape symbol in
  // *escape. False when the block cannot start.
  bool startBlock(int32_t* escape);
  // The next byte 0..255, or -1 on corrupt data.
  int32_t decodeSymbol();
  // After -1: replaces the model by a minimal one that later blocks can safely continue.
  void resetAfterError();
  // Frees the model's memory.
  void release();
};
