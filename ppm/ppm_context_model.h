// The context model of PPM blocks without its coder: order-N context modelling with
// information inheritance, binary contexts and secondary escape estimation (the published
// PPMd algorithm, variant H), in an arena whose accounting decides where the model restarts.
// The decoder and the compressor both own one; each puts its own range coder beside it and
// runs the coding steps of ppm_coding.h, so the two models evolve byte for byte alike.
#pragma once

#include "base/types.h"
#include "ppm/ppm_arena.h"
#include "ppm/ppm_records.h"

// Highest model order, and the statistics the model keeps per context kind.
const int32_t PPM_MAX_ORDER = 64;
const uint32_t PPM_SEE_ROWS = 25;
const uint32_t PPM_SEE_COLUMNS = 16;
const uint32_t PPM_BINARY_ROWS = 128;
const uint32_t PPM_BINARY_COLUMNS = 64;

// Why the model refused a block header or a symbol; tests tell the checks apart by it.
enum PpmReject : uint8_t {
  PPM_REJECT_NONE,
  PPM_REJECT_NO_MODEL,  // a header continues a model that does not exist
  PPM_REJECT_ORDER_ONE,  // a header asks for order 1, which the format does not allow
  PPM_REJECT_CONTEXT,  // the current context lies outside the arena's units
  PPM_REJECT_STATS,  // a context's state array lies outside the arena's units
  PPM_REJECT_SUFFIX,  // an escape led to a suffix outside the arena's units
  PPM_REJECT_COUNT,  // a decoded count reached the total of its context
  PPM_REJECT_MASKED_COUNT,  // the same after an escape, among the unmasked symbols
  PPM_REJECT_MASK,  // fewer unmasked symbols than the context claims
  PPM_REJECT_CODER,  // the range decoder's width collapsed to zero
};

// A secondary escape estimate: a scaled sum, its scale and the updates left to the next
// doubling of the period.
struct PpmSee {
  uint16_t sum;
  uint8_t shift;
  uint8_t count;
};

struct PpmContextModel {
  PpmArena arena;

  uint32_t minContext;  // the context the next symbol is coded in (offsets into the arena)
  uint32_t maxContext;  // the longest context of the current position
  uint32_t foundState;  // the state of the last coded symbol
  int32_t maxOrder;
  int32_t orderFall;  // how far below maxOrder the current context lies, roughly
  int32_t runLength;  // successes in a row, from initRunLength up
  int32_t initRunLength;
  uint32_t numMasked;  // symbols excluded by the escapes of this step
  uint8_t escCount;  // the mask's generation: a symbol is masked when its entry equals it
  uint8_t prevSuccess;
  uint8_t hiBitsFlag;  // whether the last symbol had one of the top two bits set (0 or 8)
  uint8_t initEsc;
  uint8_t charMask[256];
  uint8_t seeRow[256];  // the escape estimate's row by the number of unmasked symbols - 1
  PpmSee see[PPM_SEE_ROWS][PPM_SEE_COLUMNS];
  PpmSee dummySee;  // the escape estimate of a context that holds all 256 symbols
  uint16_t binSumm[PPM_BINARY_ROWS][PPM_BINARY_COLUMNS];
  PpmReject reject;  // why the last header or symbol failed

  // Sets up the arena for a model of `order` in `memory` bytes and starts it afresh.
  void start(int32_t order, uint32_t memory);
  // Starts the model over in its arena, keeping the order (also when memory runs out).
  void restart();
  // Frees the model's memory; no model exists afterwards.
  void release();
  PpmRecords records() const { return PpmRecords{arena.memory}; }
};
