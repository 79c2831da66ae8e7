// Shortest-path parsing.
//
// A frame is first run through the match finder once; its matches are kept per position
// (the longest few; a shorter length uses the distance of the next longer match). A match at
// least the finder's nice length long is taken as it stands: the frame is cut into segments
// between such matches, and their interiors are only added to the finder.
//
// Each segment is then a forward pass over nodes 0..n (bytes parsed so far): node k holds
// the cheapest known cost of reaching it, the token that got there and, once k is reached in
// the pass, the recent distances of that cheapest path. From each node a literal, every
// recent distance at every length it reaches, and every cached match at every length lead
// further; lengths beyond the nice length are tried only at their longest. The cheapest path
// to node n is the segment's parse.
#include "pack/lz_optimal_parser.h"

#include <algorithm>
#include <cassert>

namespace lzpack {

namespace {

const uint32_t INFINITE_COST = UINT32_MAX;
const uint32_t BIT = 1u << PRICE_SHIFT;
// Matches kept per position; the longest ones are kept.
const int MAX_CACHED_MATCHES = 24;
// Price limits: a symbol costs at least a bit and, never seen, about as much as the rarest.
const uint32_t MIN_SYMBOL_PRICE = BIT;
const uint32_t MAX_SYMBOL_PRICE = 20 * BIT;

// 16 x log2(x) for x >= 1, rounded down. Integer arithmetic only, so that prices, and with
// them the output, are the same on every platform: the mantissa is squared once per
// fractional bit.
uint32_t log2Sixteenths(uint64_t x) {
  const int whole = 63 - __builtin_clzll(x);
  uint64_t mantissa = whole >= 16 ? x >> (whole - 16) : x << (16 - whole);  // [1, 2) in Q16
  uint32_t fraction = 0;
  for (int bit = 0; bit < PRICE_SHIFT; bit++) {
    mantissa = (mantissa * mantissa) >> 16;
    fraction <<= 1;
    if (mantissa >= (uint64_t(2) << 16)) {
      mantissa >>= 1;
      fraction |= 1;
    }
  }
  return uint32_t(whole) * BIT + fraction;
}

// Prices of one code from its counts: -log2 of the symbol's share, in 1/16 bit. Unseen
// symbols are priced as if seen half a time, so they remain possible but dear.
void codePrices(const uint32_t* counts, int size, uint32_t* prices) {
  uint64_t total = 0;
  for (int s = 0; s < size; s++) total += counts[s];
  const uint32_t whole = log2Sixteenths(2 * total + 1);
  for (int s = 0; s < size; s++) {
    const uint32_t part = log2Sixteenths(counts[s] != 0 ? 2 * uint64_t(counts[s]) : 1);
    const uint32_t price = whole > part ? whole - part : 0;
    prices[s] = std::min(std::max(price, MIN_SYMBOL_PRICE), MAX_SYMBOL_PRICE);
  }
}

void fillDerivedPrices(const uint32_t* main, const uint32_t* repLen, ParsePrices* prices) {
  const SlotTables& slots = slotTables();
  for (int b = 0; b < 256; b++) prices->literal[b] = main[b];
  prices->repeatLast = main[SYMBOL_REPEAT_LAST];
  for (int i = 0; i < REP_DISTANCES; i++) prices->rep[i] = main[SYMBOL_REP_FIRST + i];
  for (uint32_t v = 0; v < 256; v++) {
    const int slot = lengthSlot(v);
    prices->repLength[v] = repLen[slot] + slots.lengthExtraBits[slot] * BIT;
    prices->newLength[v] = main[SYMBOL_MATCH_FIRST + slot] + slots.lengthExtraBits[slot] * BIT;
    const int shortSlot = slots.shortSlotOf[v];
    prices->shortMatch[v] = main[SYMBOL_SHORT_FIRST + shortSlot] + slots.shortExtraBits[shortSlot] * BIT;
  }
}

inline uint32_t distancePrice(const ParsePrices& prices, uint32_t distance) {
  const SlotTables& slots = slotTables();
  const int slot = distanceSlot(distance);
  const uint32_t extra = slots.distExtraBits[slot];
  if (slot < FIRST_LOW_DIST_SLOT) return prices.distSlot[slot] + extra * BIT;
  const uint32_t low = (distance - 1 - slots.distBase[slot]) & ((1u << LOW_DIST_BITS) - 1);
  return prices.distSlot[slot] + (extra - LOW_DIST_BITS) * BIT + prices.lowDist[low];
}

}  // namespace

void computePrices(const SymbolCounts& counts, ParsePrices* prices) {
  uint32_t main[MAIN_SYMBOLS];
  uint32_t repLen[REP_LEN_SYMBOLS];
  codePrices(counts.main, MAIN_SYMBOLS, main);
  codePrices(counts.repLen, REP_LEN_SYMBOLS, repLen);
  codePrices(counts.dist, DIST_SYMBOLS, prices->distSlot);
  codePrices(counts.lowDist, LOW_DIST_SYMBOLS, prices->lowDist);
  fillDerivedPrices(main, repLen, prices);
}

void defaultPrices(ParsePrices* prices) {
  // Literals at 8 bits, matches a little dearer than in typical data; the first pass over
  // real statistics corrects this.
  uint32_t main[MAIN_SYMBOLS];
  uint32_t repLen[REP_LEN_SYMBOLS];
  for (int s = 0; s < MAIN_SYMBOLS; s++) main[s] = (s < 256 ? 8 : 9) * BIT;
  main[SYMBOL_REPEAT_LAST] = 6 * BIT;
  for (int i = 0; i < REP_DISTANCES; i++) main[SYMBOL_REP_FIRST + i] = uint32_t(5 + i) * BIT;
  for (int s = 0; s < REP_LEN_SYMBOLS; s++) repLen[s] = 4 * BIT;
  for (int s = 0; s < DIST_SYMBOLS; s++) prices->distSlot[s] = 6 * BIT;
  for (int s = 0; s < LOW_DIST_SYMBOLS; s++) prices->lowDist[s] = 4 * BIT;
  fillDerivedPrices(main, repLen, prices);
}

uint32_t matchPrice(const ParsePrices& prices, MatchCode code, uint32_t length, uint32_t distance) {
  switch (code.kind) {
    case KIND_REPEAT_LAST:
      return prices.repeatLast;
    case KIND_REP:
      return prices.rep[code.repIndex] + prices.repLength[length - REP_MIN_LENGTH];
    case KIND_SHORT:
      return prices.shortMatch[distance - 1];
    case KIND_NEW:
      return prices.newLength[length - distanceBonus(distance) - MATCH_MIN_CODED_LENGTH] +
             distancePrice(prices, distance);
    case KIND_NONE:
      break;
  }
  return INFINITE_COST;
}

OptimalParser::OptimalParser(const MatchFinderParams& finderParams, const OptimalParams& params)
    : finder_(finderParams), params_(params), scratch_(MAX_MATCHES_PER_POSITION) {
  defaultPrices(&prices_);
}

void OptimalParser::slide(uint32_t shift) { finder_.slide(shift); }

void OptimalParser::beginFile(bool solid) {
  if (!solid) defaultPrices(&prices_);
}

void OptimalParser::gatherMatches(const ParseWindow& window, uint32_t pos, uint32_t end) {
  matches_.clear();
  matchStart_.assign(size_t(end - pos) + 1, 0);
  forced_.clear();
  const uint32_t nice = uint32_t(finder_.params().niceLength);
  for (uint32_t p = pos; p < end;) {
    const uint32_t lengthLimit = lengthLimitAt(window, p);
    const uint32_t maxDistance = maxDistanceAt(window, p);
    matchStart_[p - pos] = uint32_t(matches_.size());
    int count = finder_.findMatches(p, lengthLimit, maxDistance, scratch_.data());
    const int first = std::max(0, count - MAX_CACHED_MATCHES);
    matches_.insert(matches_.end(), scratch_.begin() + first, scratch_.begin() + count);
    if (count == 0) {
      p++;
      continue;
    }
    const Match longest = scratch_[size_t(count - 1)];
    const uint32_t length = std::min({longest.length, newMatchMaxLength(longest.distance), end - p});
    if (length < nice) {
      p++;
      continue;
    }
    forced_.push_back({p, length, longest.distance});
    for (uint32_t q = p + 1; q < p + length; q++) {
      matchStart_[q - pos] = uint32_t(matches_.size());
      finder_.skip(q, lengthLimitAt(window, q), maxDistanceAt(window, q));
    }
    p += length;
  }
  matchStart_[end - pos] = uint32_t(matches_.size());
}

void OptimalParser::parseSegment(const ParseWindow& window, uint32_t start, uint32_t end,
                                 uint32_t frameStart, RepState* state, std::vector<LzToken>* out) {
  const uint32_t n = end - start;
  if (n == 0) return;
  const uint32_t nice = uint32_t(finder_.params().niceLength);
  nodes_.assign(size_t(n) + 1, Node{INFINITE_COST, 0, 0, 0});
  states_.resize(size_t(n) + 1);
  nodes_[0].cost = 0;
  states_[0] = *state;
  auto relax = [this](uint32_t to, uint32_t cost, uint32_t from, uint32_t length, uint32_t distance) {
    Node& node = nodes_[to];
    if (cost < node.cost) node = {cost, from, length, distance};
  };
  for (uint32_t k = 0; k < n; k++) {
    const Node& here = nodes_[k];
    if (k > 0) {
      RepState reached = states_[here.from];
      if (here.distance != 0) {
        applyMatch(&reached, classifyMatch(reached, here.length, here.distance), here.length, here.distance);
      }
      states_[k] = reached;
    }
    const RepState& s = states_[k];
    const uint32_t base = here.cost;
    const uint32_t p = start + k;
    const uint8_t* const cur = window.buffer + p;
    relax(k + 1, base + prices_.literal[*cur], k, 1, 0);
    const uint32_t maxLength = std::min(lengthLimitAt(window, p), end - p);
    if (maxLength < uint32_t(MIN_MATCH_LENGTH)) continue;
    const uint32_t maxDistance = maxDistanceAt(window, p);
    for (int i = 0; i < REP_DISTANCES; i++) {
      const uint32_t distance = s.distances[i];
      if (distance == 0 || distance > maxDistance) continue;
      if (std::find(s.distances, s.distances + i, distance) != s.distances + i) continue;
      const uint32_t length = matchLength(cur - distance, cur, maxLength);
      for (uint32_t l = MIN_MATCH_LENGTH; l <= length; l++) {
        if (l > nice && l < length) l = length;
        const MatchCode code = classifyMatch(s, l, distance);
        if (code.kind != KIND_NONE) relax(k + l, base + matchPrice(prices_, code, l, distance), k, l, distance);
      }
    }
    const uint32_t first = matchStart_[p - frameStart];
    const uint32_t last = matchStart_[p - frameStart + 1];
    uint32_t shorter = MIN_MATCH_LENGTH - 1;
    for (uint32_t m = first; m < last && shorter < maxLength; m++) {
      const Match match = matches_[m];
      const uint32_t longest = std::min(match.length, maxLength);
      if (std::find(s.distances, s.distances + REP_DISTANCES, match.distance) == s.distances + REP_DISTANCES) {
        const uint32_t distCost = distancePrice(prices_, match.distance);
        for (uint32_t l = shorter + 1; l <= longest; l++) {
          if (l > nice && l < longest) l = longest;
          const MatchCode code = classifyMatch(s, l, match.distance);
          if (code.kind == KIND_NONE) continue;
          uint32_t price;
          if (code.kind == KIND_NEW) {
            price = prices_.newLength[l - distanceBonus(match.distance) - MATCH_MIN_CODED_LENGTH] + distCost;
          } else {
            price = matchPrice(prices_, code, l, match.distance);
          }
          relax(k + l, base + price, k, l, match.distance);
        }
      }
      shorter = longest;
    }
  }
  // Walk back from the end, then emit forwards.
  const size_t firstToken = out->size();
  for (uint32_t k = n; k > 0; k = nodes_[k].from) {
    const Node& node = nodes_[k];
    out->push_back(node.distance == 0 ? literalToken(window.buffer[start + node.from])
                                      : matchToken(node.length, node.distance));
  }
  std::reverse(out->begin() + std::ptrdiff_t(firstToken), out->end());
  for (size_t t = firstToken; t < out->size(); t++) {
    const LzToken& token = (*out)[t];
    if (token.distance != 0) {
      applyMatch(state, classifyMatch(*state, token.length, token.distance), token.length, token.distance);
    }
  }
}

void OptimalParser::countTokens(const std::vector<LzToken>& tokens, RepState state,
                                SymbolCounts* counts) const {
  clearCounts(counts);
  const SlotTables& slots = slotTables();
  for (const LzToken& token : tokens) {
    if (token.distance == 0) {
      counts->main[token.literal]++;
      continue;
    }
    const MatchCode code = classifyMatch(state, token.length, token.distance);
    switch (code.kind) {
      case KIND_REPEAT_LAST:
        counts->main[SYMBOL_REPEAT_LAST]++;
        break;
      case KIND_REP:
        counts->main[SYMBOL_REP_FIRST + code.repIndex]++;
        counts->repLen[lengthSlot(token.length - REP_MIN_LENGTH)]++;
        break;
      case KIND_SHORT:
        counts->main[SYMBOL_SHORT_FIRST + slots.shortSlotOf[token.distance - 1]]++;
        break;
      case KIND_NEW: {
        const uint32_t coded = token.length - distanceBonus(token.distance) - MATCH_MIN_CODED_LENGTH;
        counts->main[SYMBOL_MATCH_FIRST + lengthSlot(coded)]++;
        const int slot = distanceSlot(token.distance);
        counts->dist[slot]++;
        if (slot >= FIRST_LOW_DIST_SLOT) counts->lowDist[(token.distance - 1 - slots.distBase[slot]) & 15]++;
        break;
      }
      case KIND_NONE:
        break;
    }
    applyMatch(&state, code, token.length, token.distance);
  }
}

uint32_t OptimalParser::parse(const ParseWindow& window, uint32_t pos, uint32_t end, RepState* state,
                              std::vector<LzToken>* out) {
  finder_.attach(window.buffer);
  gatherMatches(window, pos, end);
  RepState finalState = *state;
  for (int pass = 0; pass < params_.passes; pass++) {
    RepState s = *state;
    passTokens_.clear();
    uint32_t at = pos;
    for (const Forced& forced : forced_) {
      parseSegment(window, at, forced.pos, pos, &s, &passTokens_);
      passTokens_.push_back(matchToken(forced.length, forced.distance));
      applyMatch(&s, classifyMatch(s, forced.length, forced.distance), forced.length, forced.distance);
      at = forced.pos + forced.length;
    }
    parseSegment(window, at, end, pos, &s, &passTokens_);
    finalState = s;
    SymbolCounts counts;
    countTokens(passTokens_, *state, &counts);
    computePrices(counts, &prices_);
  }
  out->insert(out->end(), passTokens_.begin(), passTokens_.end());
  *state = finalState;
  return end;
}

}  // namespace lzpack
