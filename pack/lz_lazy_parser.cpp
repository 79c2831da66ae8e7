// Greedy and lazy parsing. A candidate's score is the bits its bytes would cost as literals
// minus an estimate of the match's own bits, so a short recent-distance match can beat a
// longer new one. Lazy steps take a literal when the next position scores higher by more
// than that literal costs.
#include "pack/lz_lazy_parser.h"

namespace lzpack {

namespace {

// Typical price of a literal in compressible data, the yardstick for match scores.
const int32_t LITERAL_BITS = 6;
// Rough prices of the main symbols of each match kind (before extra bits and second codes).
const uint32_t REPEAT_LAST_BITS = 5;
const uint32_t REP_BITS = 6;
const uint32_t SHORT_BITS = 7;
const uint32_t NEW_MATCH_BITS = 7;
const uint32_t DIST_SLOT_BITS = 5;
const uint32_t REP_LEN_SLOT_BITS = 2;

}  // namespace

uint32_t estimateMatchBits(MatchCode code, uint32_t length, uint32_t distance) {
  const SlotTables& slots = slotTables();
  switch (code.kind) {
    case KIND_REPEAT_LAST:
      return REPEAT_LAST_BITS;
    case KIND_REP:
      return REP_BITS + code.repIndex + REP_LEN_SLOT_BITS +
             slots.lengthExtraBits[lengthSlot(length - REP_MIN_LENGTH)];
    case KIND_SHORT:
      return SHORT_BITS + slots.shortExtraBits[slots.shortSlotOf[distance - 1]];
    case KIND_NEW:
      return NEW_MATCH_BITS +
             slots.lengthExtraBits[lengthSlot(length - distanceBonus(distance) - MATCH_MIN_CODED_LENGTH)] +
             DIST_SLOT_BITS + slots.distExtraBits[distanceSlot(distance)];
    case KIND_NONE:
      break;
  }
  return 0;
}

LazyParser::LazyParser(const MatchFinderParams& finderParams, const LazyParams& params)
    : finder_(finderParams), params_(params), lookups_(LOOKUPS_KEPT) {
  for (Lookup& lookup : lookups_) lookup = {UINT32_MAX, 0, {}};
}

void LazyParser::slide(uint32_t shift) {
  finder_.slide(shift);
  nextInsert_ = nextInsert_ > shift ? nextInsert_ - shift : 0;
  for (Lookup& lookup : lookups_) lookup.pos = UINT32_MAX;
}

void LazyParser::consider(const RepState& state, uint32_t length, uint32_t distance,
                          Candidate* best) const {
  MatchCode code = classifyMatch(state, length, distance);
  if (code.kind == KIND_NONE && length > newMatchMaxLength(distance)) {
    length = newMatchMaxLength(distance);
    code = classifyMatch(state, length, distance);
  }
  if (code.kind == KIND_NONE) return;
  const int32_t score = int32_t(length) * LITERAL_BITS - int32_t(estimateMatchBits(code, length, distance));
  if (score > best->score) *best = {length, distance, score};
}

LazyParser::Candidate LazyParser::evaluate(const ParseWindow& window, uint32_t pos,
                                           const RepState& state) {
  Candidate best = {0, 0, 0};
  const uint32_t lengthLimit = lengthLimitAt(window, pos);
  const uint32_t maxDistance = maxDistanceAt(window, pos);
  const uint8_t* const cur = window.buffer + pos;
  for (int i = 0; i < REP_DISTANCES; i++) {
    const uint32_t distance = state.distances[i];
    if (distance == 0 || distance > maxDistance) continue;
    const uint32_t length = matchLength(cur - distance, cur, lengthLimit);
    if (length < uint32_t(MIN_MATCH_LENGTH)) continue;
    consider(state, length, distance, &best);
    if (i == 0 && state.lastLength != 0 && length > state.lastLength) {
      consider(state, state.lastLength, distance, &best);
    }
  }
  const Lookup* lookup = nullptr;
  if (pos >= nextInsert_) {
    insertUpTo(window, pos);
    Lookup& fresh = lookups_[size_t(nextLookup_)];
    nextLookup_ = (nextLookup_ + 1) % LOOKUPS_KEPT;
    fresh.pos = pos;
    fresh.count = finder_.findMatches(pos, lengthLimit, maxDistance, fresh.matches);
    nextInsert_ = pos + 1;
    lookup = &fresh;
  } else {
    for (const Lookup& kept : lookups_) {
      if (kept.pos == pos) lookup = &kept;
    }
  }
  if (lookup != nullptr) {
    for (int k = 0; k < lookup->count; k++) {
      consider(state, lookup->matches[k].length, lookup->matches[k].distance, &best);
    }
  }
  return best;
}

void LazyParser::insertUpTo(const ParseWindow& window, uint32_t end) {
  for (; nextInsert_ < end; nextInsert_++) {
    finder_.skip(nextInsert_, lengthLimitAt(window, nextInsert_), maxDistanceAt(window, nextInsert_));
  }
}

uint32_t LazyParser::parse(const ParseWindow& window, uint32_t pos, uint32_t end, RepState* state,
                           std::vector<LzToken>* out) {
  finder_.attach(window.buffer);
  if (nextInsert_ < pos) nextInsert_ = pos;
  while (pos < end) {
    Candidate best = evaluate(window, pos, *state);
    // Lazy steps: a match starting 1..lazySteps bytes later that beats this one by more than
    // the literals in between cost wins, and the search goes on from there.
    bool moved = true;
    while (moved && best.length != 0 && best.length < params_.niceLength) {
      moved = false;
      for (int ahead = 1; ahead <= params_.lazySteps && pos + uint32_t(ahead) < end; ahead++) {
        const Candidate next = evaluate(window, pos + uint32_t(ahead), *state);
        if (next.score > best.score + ahead * LITERAL_BITS) {
          for (int k = 0; k < ahead; k++) out->push_back(literalToken(window.buffer[pos + uint32_t(k)]));
          pos += uint32_t(ahead);
          best = next;
          moved = true;
          break;
        }
      }
    }
    if (best.length == 0) {
      out->push_back(literalToken(window.buffer[pos]));
      pos++;
      continue;
    }
    const MatchCode code = classifyMatch(*state, best.length, best.distance);
    applyMatch(state, code, best.length, best.distance);
    out->push_back(matchToken(best.length, best.distance));
    const uint32_t matchEnd = pos + best.length;
    if (best.length <= params_.maxInsertLength) {
      insertUpTo(window, matchEnd);
    } else if (nextInsert_ < matchEnd) {
      nextInsert_ = matchEnd;
    }
    pos = matchEnd;
  }
  return pos;
}

}  // namespace lzpack
