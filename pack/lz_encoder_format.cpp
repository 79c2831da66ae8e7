// The choice of code for a match, mirroring how the decoder reads lengths, distances and the
// recent-distance list.
#include "pack/lz_encoder_format.h"

namespace lzpack {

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
