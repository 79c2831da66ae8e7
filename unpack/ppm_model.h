// The context model that decodes the PPM blocks of the LZ stream, one byte per call: the
// shared model of ppm/ with a range decoder that reads the decoder's packed input. The model
// and its arena persist across blocks and across the files of a solid run; a later block may
// continue it.
#pragma once

#include "base/types.h"
#include "ppm/ppm_context_model.h"
#include "unpack/ppm_range_decoder.h"

struct PackedInput;

struct PpmModel : PpmContextModel {
  PpmRangeDecoder coder;
  PackedInput* input;

  // An empty model (no arena) that reads from input.
  void init(PackedInput* packed);
  // Reads a block header from the byte-aligned input; may store a new escape symbol in
  // *escape. False (with reject set) when the block cannot start.
  bool startBlock(int32_t* escape);
  // The next byte 0..255, or -1 on corrupt data (reject says why).
  int32_t decodeSymbol();
  // After -1: replaces the model by a 1 MiB order-2 one that later blocks can safely continue.
  void resetAfterError();
};
