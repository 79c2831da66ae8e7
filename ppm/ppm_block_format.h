// How context-model blocks sit in the LZ stream: the block header that starts or continues a
// model, and the codes that follow the escape symbol inside a block. The decoder reads these
// and the compressor writes them.
#pragma once

#include "base/types.h"

// The header's flag byte: the block kind (a context-model block), a new model follows with
// its memory byte, a new escape symbol follows, and for a new model its order - 1 in the low
// five bits.
const uint32_t PPM_FLAG_BLOCK = 0x80;
const uint32_t PPM_FLAG_NEW_MODEL = 0x20;
const uint32_t PPM_FLAG_NEW_ESCAPE = 0x40;
const uint32_t PPM_ORDER_MASK = 0x1F;
// Orders above 16 are coded in steps of three, reaching 64 at the top code.
const int32_t PPM_ORDER_STEP_FROM = 16;
const int32_t PPM_ORDER_STEP = 3;
// The memory byte m asks for m + 1 MiB.
const uint32_t PPM_MIB_SHIFT = 20;
const uint32_t PPM_MAX_MEMORY_MIB = 256;

// The order a new-model flag byte asks for.
constexpr int32_t ppmOrderOf(uint32_t flags) {
  const int32_t order = int32_t(flags & PPM_ORDER_MASK) + 1;
  return order > PPM_ORDER_STEP_FROM ? PPM_ORDER_STEP_FROM + PPM_ORDER_STEP * (order - PPM_ORDER_STEP_FROM) : order;
}
// Whether a header can ask for `order`: 2 to 16, then 19, 22, ... 64.
inline bool ppmOrderCodable(int32_t order) {
  if (order < 2 || order > ppmOrderOf(PPM_ORDER_MASK)) return false;
  return order <= PPM_ORDER_STEP_FROM || (order - PPM_ORDER_STEP_FROM) % PPM_ORDER_STEP == 0;
}
// The low five bits of the flag byte for a codable order.
inline uint32_t ppmOrderCode(int32_t order) {
  const int32_t coded = order <= PPM_ORDER_STEP_FROM ? order : PPM_ORDER_STEP_FROM + (order - PPM_ORDER_STEP_FROM) / PPM_ORDER_STEP;
  return uint32_t(coded - 1);
}

// After the escape symbol: new tables follow (an LZ table set or another block header), the
// file's data ends, a filter record follows, a match, a run of the last byte; any other code
// (1 by convention) stands for the escape byte itself.
const int32_t PPM_ESCAPE_NEW_TABLES = 0;
const int32_t PPM_ESCAPE_LITERAL = 1;
const int32_t PPM_ESCAPE_END_OF_FILE = 2;
const int32_t PPM_ESCAPE_FILTER_RECORD = 3;
const int32_t PPM_ESCAPE_MATCH = 4;
const int32_t PPM_ESCAPE_RUN = 5;
// The escape symbol after a full reset, until a header changes it.
const int32_t PPM_DEFAULT_ESCAPE = 2;
