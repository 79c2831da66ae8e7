// The context model that decodes the PPM blocks of the LZ stream, one byte per call: order-N
// context modelling with information inheritance, binary contexts and secondary escape
// estimation (the published PPMd algorithm, variant H), over a range decoder that reads the
// decoder's packed input. The model and its arena persist across blocks and across the
// files of a solid run; a later block may continue it.
#pragma once

#include "base/types.h"
#include "unpack/ppm_arena.h"
#include "unpack/ppm_range_decoder.h"
#include "unpack/ppm_records.h"

struct PackedInput;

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

struct PpmModel {
  PpmArena arena;
  PpmRangeDecoder coder;
  PackedInput* input;

  uint32_t minContext;  // the context the next symbol is decoded in (offsets into the arena)
  uint32_t maxContext;  // the longest context of the current position
  uint32_t foundState;  // the state of the last decoded symbol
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
  PpmSee see[PPM_SEE_ROWS][PPM_SEE_COLUMNS];
  PpmSee dummySee;  // the escape estimate of a context that holds all 256 symbols
  uint16_t binSumm[PPM_BINARY_ROWS][PPM_BINARY_COLUMNS];
  PpmReject reject;  // why the last header or symbol failed

  // An empty model (no arena) that reads from input.
  void init(PackedInput* packed);
  // Reads a block header from the byte-aligned input; may store a new escape symbol in
  // *escape. False (with reject set) when the block cannot start.
  bool startBlock(int32_t* escape);
  // The next byte 0..255, or -1 on corrupt data (reject says why).
  int32_t decodeSymbol();
  // After -1: replaces the model by a 1 MiB order-2 one that later blocks can safely continue.
  void resetAfterError();
  // Frees the model's memory.
  void release();

  // Sets up the arena for a model of `order` in `memory` bytes and starts it afresh.
  void start(int32_t order, uint32_t memory);
  // Starts the model over in its arena, keeping the order (also when memory runs out).
  void restart();
  PpmRecords records() const { return PpmRecords{arena.memory}; }
};
