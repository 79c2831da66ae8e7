// The seam between the decoders and whatever supplies packed bytes and takes decoded ones
// (the extraction's packed stream, a memory block in tests). Plain function pointers, so the
// decoders depend on no higher layer.
#pragma once

#include "base/types.h"

struct PackedIo {
  // Passed back unchanged as the first argument of both functions.
  void* stream;
  // Fills buffer with up to count packed bytes. Returns the number delivered, 0 at the end
  // of the packed data, -1 on a read error. The decoders ask for multiples of 16 bytes so
  // that decryption stays on cipher-block boundaries.
  int32_t (*readPacked)(void* stream, uint8_t* buffer, int32_t count);
  // Takes count decoded bytes; the data is only valid during the call.
  void (*writeUnpacked)(void* stream, const uint8_t* data, int32_t count);
};
