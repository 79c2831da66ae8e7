// The context model's life cycle: block headers, starting and restarting the model, and the
// recovery after corrupt data. Decoding itself is in ppm_decode.h, the update in
// ppm_update.cpp, the memory in ppm_arena.cpp.
#include "unpack/ppm_model.h"

#include "base/strings.h"
#include "unpack/packed_input.h"
#include "unpack/ppm_decode.h"

namespace {

// The block header's flag byte: a new model follows (with its memory byte), a new escape
// symbol follows, and for a new model its order - 1 in the low five bits.
const uint32_t FLAG_NEW_MODEL = 0x20;
const uint32_t FLAG_NEW_ESCAPE = 0x40;
const uint32_t ORDER_MASK = 0x1F;
// Orders above 16 are coded in steps of three, reaching 64 at the top code.
const int32_t ORDER_STEP_FROM = 16;
const int32_t ORDER_STEP = 3;
// The memory byte m asks for m + 1 MiB.
const uint32_t MIB_SHIFT = 20;
// After corrupt data: a small model that a later block may continue without harm.
const uint32_t RECOVERY_MEMORY = 1u << MIB_SHIFT;
const int32_t RECOVERY_ORDER = 2;
// The order-0 context holds every byte, each once, two states per unit.
const uint32_t ALPHABET = 256;

static_assert(ORDER_STEP_FROM + ORDER_STEP * (int32_t(ORDER_MASK) + 1 - ORDER_STEP_FROM) == PPM_MAX_ORDER,
              "the top order code reaches the maximum order");

int32_t orderOf(uint32_t flags) {
  const int32_t order = int32_t(flags & ORDER_MASK) + 1;
  return order > ORDER_STEP_FROM ? ORDER_STEP_FROM + ORDER_STEP * (order - ORDER_STEP_FROM) : order;
}

void resetStatistics(PpmModel* p) {
  for (uint32_t i = 0; i < PPM_BINARY_ROWS; ++i) {
    for (uint32_t k = 0; k < 8; ++k) {
      const uint16_t value = uint16_t(PPM_BINARY_TOTAL - PPM_INIT_BIN_ESC[k] / (i + 2));
      for (uint32_t m = 0; m < PPM_BINARY_COLUMNS; m += 8) p->binSumm[i][k + m] = value;
    }
  }
  for (uint32_t i = 0; i < PPM_SEE_ROWS; ++i) {
    for (PpmSee& see : p->see[i]) {
      see.shift = PPM_SEE_INITIAL_SHIFT;
      see.sum = uint16_t((5 * i + 10) << PPM_SEE_INITIAL_SHIFT);
      see.count = PPM_SEE_INITIAL_COUNT;
    }
  }
}

}  // namespace

void PpmModel::init(PackedInput* packed) {
  memFill(this, 0, sizeof *this);
  arenaInit(&arena);
  input = packed;
  coder.input = packed;
}

void PpmModel::restart() {
  memFill(charMask, 0, sizeof charMask);
  arenaRestart(&arena);
  const PpmRecords r = records();
  initRunLength = -(maxOrder < PPM_MAX_RUN_START ? maxOrder : PPM_MAX_RUN_START) - 1;
  // A fresh arena of at least 2 KiB always holds the order-0 context and its states.
  const uint32_t root = arenaAllocContext(&arena);
  const uint32_t stats = arenaAllocUnits(&arena, ALPHABET / 2);
  r.setSuffix(root, 0);
  r.setNumStats(root, ALPHABET);
  r.setSum(root, ALPHABET + 1);
  r.setStats(root, stats);
  for (uint32_t i = 0; i < ALPHABET; ++i) {
    const uint32_t s = stats + i * PPM_STATE_SIZE;
    r.setSymbol(s, i);
    r.setFreq(s, 1);
    r.setSuccessor(s, 0);
  }
  minContext = maxContext = root;
  foundState = stats;
  orderFall = maxOrder;
  runLength = initRunLength;
  prevSuccess = 0;
  resetStatistics(this);
}

void PpmModel::start(int32_t order, uint32_t memory) {
  arenaAllocate(&arena, memory);
  maxOrder = order;
  escCount = 1;
  restart();
  dummySee.shift = PPM_PERIOD_BITS;
  dummySee.sum = 0;
  dummySee.count = 0;
}

bool PpmModel::startBlock(int32_t* escape) {
  reject = PPM_REJECT_NONE;
  const uint32_t flags = inputReadByte(input);
  const bool newModel = (flags & FLAG_NEW_MODEL) != 0;
  const uint32_t memoryCode = newModel ? inputReadByte(input) : 0;
  PPM_REQUIRE(this, newModel || arena.memory != nullptr, PPM_REJECT_NO_MODEL);
  if ((flags & FLAG_NEW_ESCAPE) != 0) *escape = inputReadByte(input);
  coder.init(input);
  if (newModel) {
    const int32_t order = orderOf(flags);
    // The format has no order-1 model: the header drops the model it would replace.
    if (order == 1) release();
    PPM_REQUIRE(this, order != 1, PPM_REJECT_ORDER_ONE);
    start(order, (memoryCode + 1) << MIB_SHIFT);
  }
  PPM_REQUIRE(this, minContext != 0, PPM_REJECT_CONTEXT);
  return true;
}

int32_t PpmModel::decodeSymbol() { return ppmDecodeWith(this, &coder); }

void PpmModel::resetAfterError() { start(RECOVERY_ORDER, RECOVERY_MEMORY); }

void PpmModel::release() {
  arenaRelease(&arena);
  minContext = maxContext = foundState = 0;
}
