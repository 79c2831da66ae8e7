// Starting and restarting the context model. Coding is in ppm_coding.h, the update in
// ppm_update.cpp, the memory in ppm_arena.cpp.
#include "ppm/ppm_context_model.h"

#include "base/strings.h"
#include "ppm/ppm_tables.h"

namespace {

// The order-0 context holds every byte, each once, two states per unit.
const uint32_t ALPHABET = 256;

void resetStatistics(PpmContextModel* p) {
  ppmFillSeeRows(p->seeRow);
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

void ppmFillSeeRows(uint8_t* rows) {
  uint32_t row = 0;
  uint32_t left = 1;
  for (uint32_t i = 0; i < 256; ++i) {
    rows[i] = uint8_t(row);
    if (i < 2) {
      ++row;
    } else if (--left == 0) {
      left = ++row - 2;
    }
  }
}

void PpmContextModel::restart() {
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

void PpmContextModel::start(int32_t order, uint32_t memory) {
  arenaAllocate(&arena, memory);
  maxOrder = order;
  escCount = 1;
  restart();
  dummySee.shift = PPM_PERIOD_BITS;
  dummySee.sum = 0;
  dummySee.count = 0;
}

void PpmContextModel::release() {
  arenaRelease(&arena);
  minContext = maxContext = foundState = 0;
}
