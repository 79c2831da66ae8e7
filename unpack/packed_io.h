// The seam between the decoders and whatever supplies packed bytes and takes decoded ones
// (the extraction's packed stream, a memory block in tests). Plain function pointers, so the
// decoders depend on no higher layer.
#pragma once

#include "base/types.h"

// Results of readPacked besides a count.
const int32_t PACKED_READ_ERROR = -1;
const int32_t PACKED_READ_CANCELLED = -2;  // the user cancelled: decoding ends at once

// The decoders ask for multiples of this many bytes, so that a decryptor between the archive
// and the decoder stays on its cipher-block boundaries.
const int32_t PACKED_READ_UNIT = 16;

struct PackedIo {
  // Passed back unchanged as the first argument of both functions.
  void* stream;
  // Fills buffer with up to count packed bytes. Returns the number delivered, 0 at the end
  // of the packed data, PACKED_READ_ERROR or PACKED_READ_CANCELLED.
  int32_t (*readPacked)(void* stream, uint8_t* buffer, int32_t count);
  // Takes count decoded bytes; the data is only valid during the call. False when the
  // output refuses further bytes (the user cancelled): decoding ends at once.
  bool (*writeUnpacked)(void* stream, const uint8_t* data, int32_t count);
};
