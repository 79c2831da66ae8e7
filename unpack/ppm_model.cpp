// The context model's life in the decoder: block headers and the recovery after corrupt
// data. The model itself is in ppm/.
#include "unpack/ppm_model.h"

#include "base/strings.h"
#include "ppm/ppm_block_format.h"
#include "ppm/ppm_coding.h"
#include "unpack/packed_input.h"

namespace {

// After corrupt data: a small model that a later block may continue without harm.
const uint32_t RECOVERY_MEMORY = 1u << PPM_MIB_SHIFT;
const int32_t RECOVERY_ORDER = 2;

static_assert(ppmOrderOf(PPM_ORDER_MASK) == PPM_MAX_ORDER, "the top order code reaches the maximum order");

}  // namespace

void PpmModel::init(PackedInput* packed) {
  memFill(this, 0, sizeof *this);
  arenaInit(&arena);
  input = packed;
  coder.input = packed;
}

bool PpmModel::startBlock(int32_t* escape) {
  reject = PPM_REJECT_NONE;
  const uint32_t flags = inputReadByte(input);
  const bool newModel = (flags & PPM_FLAG_NEW_MODEL) != 0;
  const uint32_t memoryCode = newModel ? inputReadByte(input) : 0;
  PPM_REQUIRE(this, newModel || arena.memory != nullptr, PPM_REJECT_NO_MODEL);
  if ((flags & PPM_FLAG_NEW_ESCAPE) != 0) *escape = inputReadByte(input);
  coder.init(input);
  if (newModel) {
    const int32_t order = ppmOrderOf(flags);
    // The format has no order-1 model: the header drops the model it would replace.
    if (order == 1) release();
    PPM_REQUIRE(this, order != 1, PPM_REJECT_ORDER_ONE);
    start(order, (memoryCode + 1) << PPM_MIB_SHIFT);
  }
  PPM_REQUIRE(this, minContext != 0, PPM_REJECT_CONTEXT);
  return true;
}

int32_t PpmModel::decodeSymbol() { return ppmCodeSymbol(this, &coder); }

void PpmModel::resetAfterError() { start(RECOVERY_ORDER, RECOVERY_MEMORY); }
