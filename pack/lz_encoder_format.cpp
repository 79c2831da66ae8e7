// The encoder's slot tables and the choice of code for a match, mirroring how the decoder
// reads lengths, distances and the recent-distance list.
#include "pack/lz_encoder_format.h"

namespace lzpack {

namespace {

// Extra-bit counts of the distance slots come in runs: this many slots carry 0, 1, ... 18 bits.
const uint8_t DIST_SLOTS_PER_EXTRA[19] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 14, 0, 12};
const uint8_t LENGTH_BASES[LENGTH_SLOTS] = {0,  1,  2,  3,  4,  5,   6,   7,   8,   10,
                                            12, 14, 16, 20, 24, 28,  32,  40,  48,  56,
                                            64, 80, 96, 112, 128, 160, 192, 224};
const uint8_t SHORT_BASES[SHORT_DISTANCE_SLOTS] = {0, 4, 8, 16, 32, 64, 128, 192};
const uint8_t SHORT_EXTRA_BITS[SHORT_DISTANCE_SLOTS] = {2, 2, 3, 4, 5, 6, 6, 6};

SlotTables buildSlotTables() {
  SlotTables t{};
  for (int slot = 0; slot < LENGTH_SLOTS; slot++) {
    t.lengthBase[slot] = LENGTH_BASES[slot];
    t.lengthExtraBits[slot] = uint8_t(slot < 8 ? 0 : (slot - 4) / 4);
  }
  for (int v = 0, slot = 0; v < 256; v++) {
    while (slot + 1 < LENGTH_SLOTS && LENGTH_BASES[slot + 1] <= v) slot++;
    t.lengthSlotOf[v] = uint8_t(slot);
  }
  uint32_t base = 0;
  int slot = 0;
  for (int extra = 0; extra < 19; extra++) {
    for (int k = 0; k < DIST_SLOTS_PER_EXTRA[extra]; k++, slot++) {
      t.distBase[slot] = base;
      t.distExtraBits[slot] = uint8_t(extra);
      base += uint32_t(1) << extra;
    }
  }
  for (int s = 0; s < SHORT_DISTANCE_SLOTS; s++) {
    t.shortBase[s] = SHORT_BASES[s];
    t.shortExtraBits[s] = SHORT_EXTRA_BITS[s];
    for (uint32_t d = SHORT_BASES[s]; d < SHORT_BASES[s] + (1u << SHORT_EXTRA_BITS[s]); d++) {
      t.shortSlotOf[d] = uint8_t(s);
    }
  }
  return t;
}

}  // namespace

const SlotTables& slotTables() {
  static const SlotTables tables = buildSlotTables();
  return tables;
}

MatchCode classifyMatch(const RepState& state, uint32_t length, uint32_t distance) {
  if (state.lastLength != 0 && length == state.lastLength && distance == state.lastDistance) {
    return {KIND_REPEAT_LAST, 0};
  }
  if (length >= uint32_t(REP_MIN_LENGTH) && length <= uint32_t(REP_MAX_LENGTH)) {
    for (int i = 0; i < REP_DISTANCES; i++) {
      if (state.distances[i] == distance) return {KIND_REP, uint8_t(i)};
    }
  }
  if (length == uint32_t(SHORT_MATCH_LENGTH)) {
    return distance <= SHORT_MAX_DISTANCE ? MatchCode{KIND_SHORT, 0} : MatchCode{KIND_NONE, 0};
  }
  if (distance <= MAX_DISTANCE && length >= newMatchMinLength(distance) &&
      length <= newMatchMaxLength(distance)) {
    return {KIND_NEW, 0};
  }
  return {KIND_NONE, 0};
}

void applyMatch(RepState* state, MatchCode code, uint32_t length, uint32_t distance) {
  switch (code.kind) {
    case KIND_REPEAT_LAST:
      return;  // the decoder leaves the distances as they are
    case KIND_REP:
      for (int i = code.repIndex; i > 0; i--) state->distances[i] = state->distances[i - 1];
      break;
    case KIND_SHORT:
    case KIND_NEW:
      for (int i = REP_DISTANCES - 1; i > 0; i--) state->distances[i] = state->distances[i - 1];
      break;
    case KIND_NONE:
      return;
  }
  state->distances[0] = distance;
  state->lastDistance = distance;
  state->lastLength = length;
}

}  // namespace lzpack
