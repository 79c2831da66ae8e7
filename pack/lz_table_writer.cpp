// Table sets: each length becomes a pre-table symbol (a change against the reference set) or
// part of a run; the cheapest sequence under given symbol prices is found by a backward pass
// over the 404 positions, and the pre-table built from that sequence gives the next prices.
// A few rounds settle; the best round is kept.
#include "pack/lz_table_writer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "pack/huffman_builder.h"

namespace lzpack {

namespace {

const int RUN_SHORT_MIN = 3;
const int RUN_SHORT_MAX = 10;
const int RUN_SHORT_EXTRA_BITS = 3;
const int RUN_LONG_MIN = 11;
const int RUN_LONG_MAX = 138;
const int RUN_LONG_EXTRA_BITS = 7;
// Each pre-table length is 4 bits; 15 is an escape followed by 4 more bits: 0 for length 15,
// else that many plus two zero lengths.
const int PRE_LENGTH_BITS = 4;
const int PRE_ESCAPE = 15;
const int PRE_ZERO_RUN_MIN = 3;
const int PRE_ZERO_RUN_MAX = 17;
// Header bits of a table set: block kind (0 = LZ) and the delta flag.
const int TABLE_HEADER_BITS = 2;
// Price of a pre-table symbol that the current round does not use yet: it would need a code.
const uint32_t UNUSED_PRE_SYMBOL_BITS = 7;
const int PLAN_ROUNDS = 4;

// Bits taken by the 20 pre-table lengths.
uint32_t preTableBits(const uint8_t* preLengths) {
  uint32_t bits = 0;
  for (int i = 0; i < PRE_SYMBOLS;) {
    int zeros = 0;
    while (i + zeros < PRE_SYMBOLS && preLengths[i + zeros] == 0 && zeros < PRE_ZERO_RUN_MAX) zeros++;
    if (zeros >= PRE_ZERO_RUN_MIN) {
      bits += 2 * PRE_LENGTH_BITS;
      i += zeros;
      continue;
    }
    bits += preLengths[i] == PRE_ESCAPE ? 2 * PRE_LENGTH_BITS : PRE_LENGTH_BITS;
    i++;
  }
  return bits;
}

struct Step {
  uint32_t cost;
  uint8_t symbol;
  uint8_t extra;
  int16_t advance;
};

// The cheapest place to end a long run that starts at i: the position j from i + 11 to
// i + run with the smallest best[j] (the nearest on ties). Going down through a run the
// window slides left, so a queue of candidates whose costs fall towards its far end holds
// the answer without a scan of up to 128 positions for every position.
struct LongRunEnds {
  static const int CAPACITY = TABLE_SET_SYMBOLS + 1;
  // queue[head..tail) runs from the latest, lowest position to the cheapest one; costs fall
  // towards the far end. A run adds at most TABLE_SET_SYMBOLS positions, so head stays >= 1.
  int16_t queue[CAPACITY];
  int head = CAPACITY;
  int tail = CAPACITY;
  int added = CAPACITY;  // lowest position added for the current run

  void restart(int runEnd) {
    head = tail = CAPACITY;
    added = runEnd + 1;
  }
  // The window from `lowest` to `highest` (positions of best), nonempty.
  int cheapest(const Step* best, int lowest, int highest) {
    for (int j = added - 1; j >= lowest; j--) {
      if (j > highest) continue;
      while (tail > head && best[queue[head]].cost >= best[j].cost) head++;
      queue[--head] = int16_t(j);
    }
    if (lowest < added) added = lowest;
    while (queue[tail - 1] > highest) tail--;
    return queue[tail - 1];
  }
};

// The cheapest token sequence for `lengths` against `reference` under `prices` (bits per
// pre-table symbol, extra bits not included). Returns its cost in bits, extras included.
uint32_t chooseTokens(const uint8_t* lengths, const uint8_t* reference, const uint32_t* prices,
                      LengthToken* tokens, int* tokenCount) {
  static_assert(TABLE_SET_SYMBOLS < 32768, "advance fits in int16_t");
  Step best[TABLE_SET_SYMBOLS + 1];
  best[TABLE_SET_SYMBOLS] = {0, 0, 0, 0};
  LongRunEnds longEnds;
  int runEnd = TABLE_SET_SYMBOLS;  // one past the run of equal lengths that holds i
  for (int i = TABLE_SET_SYMBOLS - 1; i >= 0; i--) {
    if (i + 1 < TABLE_SET_SYMBOLS && lengths[i] != lengths[i + 1]) runEnd = i + 1;
    if (i + 1 == runEnd) longEnds.restart(runEnd);
    const int run = std::min(runEnd - i, RUN_LONG_MAX);
    const uint8_t delta = uint8_t((lengths[i] - reference[i]) & 15);
    Step step = {prices[delta] + best[i + 1].cost, delta, 0, 1};
    // Runs: zeros (any position) or copies of the previous length (not at the first one).
    for (int kind = 0; kind < 2; kind++) {
      const bool zeros = kind == 0;
      if (zeros ? lengths[i] != 0 : (i == 0 || lengths[i] != lengths[i - 1])) continue;
      // A run may claim more positions than remain: the decoder cuts it at the end, and
      // longer claims cost the same.
      const bool reachesEnd = i + run == TABLE_SET_SYMBOLS;
      const int claimed = reachesEnd ? std::max(run, RUN_SHORT_MIN) : run;
      const int shortLast = std::min(claimed, RUN_SHORT_MAX);
      const int shortSymbol = zeros ? PRE_ZEROS_SHORT : PRE_REPEAT_SHORT;
      for (int k = RUN_SHORT_MIN; k <= shortLast; k++) {
        const int covered = k < run ? k : run;
        const uint32_t cost = prices[shortSymbol] + RUN_SHORT_EXTRA_BITS + best[i + covered].cost;
        if (cost < step.cost) step = {cost, uint8_t(shortSymbol), uint8_t(k - RUN_SHORT_MIN), int16_t(covered)};
      }
      if (run < RUN_LONG_MIN) continue;
      const int end = longEnds.cheapest(best, i + RUN_LONG_MIN, i + run);
      const int longSymbol = zeros ? PRE_ZEROS_LONG : PRE_REPEAT_LONG;
      const uint32_t cost = prices[longSymbol] + RUN_LONG_EXTRA_BITS + best[end].cost;
      if (cost < step.cost) step = {cost, uint8_t(longSymbol), uint8_t(end - i - RUN_LONG_MIN), int16_t(end - i)};
    }
    best[i] = step;
  }
  int count = 0;
  for (int i = 0; i < TABLE_SET_SYMBOLS; i += best[i].advance) {
    tokens[count++] = {best[i].symbol, best[i].extra};
  }
  *tokenCount = count;
  return best[0].cost;
}

// Plans the set against one reference in the given number of rounds; returns the total bits.
uint32_t planAgainst(const uint8_t* lengths, const uint8_t* reference, int rounds, TableSetPlan* plan) {
  uint32_t prices[PRE_SYMBOLS];
  for (int s = 0; s < PRE_SYMBOLS; s++) prices[s] = 4;
  TableSetPlan round;
  plan->bits = UINT32_MAX;
  for (int r = 0; r < rounds; r++) {
    chooseTokens(lengths, reference, prices, round.tokens, &round.tokenCount);
    uint32_t counts[PRE_SYMBOLS] = {};
    for (int t = 0; t < round.tokenCount; t++) counts[round.tokens[t].symbol]++;
    buildCodeLengths(counts, PRE_SYMBOLS, MAX_CODE_LENGTH, round.preLengths);
    uint32_t bits = TABLE_HEADER_BITS + preTableBits(round.preLengths);
    for (int t = 0; t < round.tokenCount; t++) {
      const int symbol = round.tokens[t].symbol;
      bits += round.preLengths[symbol];
      if (symbol >= PRE_REPEAT_SHORT) {
        bits += (symbol == PRE_REPEAT_SHORT || symbol == PRE_ZEROS_SHORT) ? RUN_SHORT_EXTRA_BITS
                                                                          : RUN_LONG_EXTRA_BITS;
      }
    }
    round.bits = bits;
    if (bits < plan->bits) *plan = round;
    for (int s = 0; s < PRE_SYMBOLS; s++) {
      prices[s] = round.preLengths[s] != 0 ? round.preLengths[s] : UNUSED_PRE_SYMBOL_BITS;
    }
  }
  return plan->bits;
}

}  // namespace

void planTableSet(const uint8_t* lengths, const uint8_t* previous, TableSetPlan* plan) {
  static const uint8_t zeros[TABLE_SET_SYMBOLS] = {};
  TableSetPlan fresh;
  planAgainst(lengths, zeros, PLAN_ROUNDS, &fresh);
  fresh.isDelta = false;
  if (std::memcmp(previous, zeros, TABLE_SET_SYMBOLS) == 0) {
    *plan = fresh;
    return;
  }
  planAgainst(lengths, previous, PLAN_ROUNDS, plan);
  plan->isDelta = true;
  if (fresh.bits <= plan->bits) *plan = fresh;
}

uint32_t estimateTableSetBits(const uint8_t* lengths) {
  static const uint8_t zeros[TABLE_SET_SYMBOLS] = {};
  TableSetPlan plan;
  return planAgainst(lengths, zeros, 1, &plan);
}

void writeTableSet(BitWriter* out, const TableSetPlan& plan) {
  out->writeBits(0, 1);  // an LZ block, not a context-model block
  out->writeBits(plan.isDelta ? 1 : 0, 1);
  for (int i = 0; i < PRE_SYMBOLS;) {
    int zeros = 0;
    while (i + zeros < PRE_SYMBOLS && plan.preLengths[i + zeros] == 0 && zeros < PRE_ZERO_RUN_MAX) {
      zeros++;
    }
    if (zeros >= PRE_ZERO_RUN_MIN) {
      out->writeBits(PRE_ESCAPE, PRE_LENGTH_BITS);
      out->writeBits(uint32_t(zeros - 2), PRE_LENGTH_BITS);
      i += zeros;
      continue;
    }
    out->writeBits(plan.preLengths[i], PRE_LENGTH_BITS);
    if (plan.preLengths[i] == PRE_ESCAPE) out->writeBits(0, PRE_LENGTH_BITS);
    i++;
  }
  uint16_t codes[PRE_SYMBOLS];
  buildCanonicalCodes(plan.preLengths, PRE_SYMBOLS, codes);
  for (int t = 0; t < plan.tokenCount; t++) {
    const LengthToken token = plan.tokens[t];
    assert(plan.preLengths[token.symbol] != 0);
    out->writeBits(codes[token.symbol], plan.preLengths[token.symbol]);
    if (token.symbol == PRE_REPEAT_SHORT || token.symbol == PRE_ZEROS_SHORT) {
      out->writeBits(token.extra, RUN_SHORT_EXTRA_BITS);
    } else if (token.symbol == PRE_REPEAT_LONG || token.symbol == PRE_ZEROS_LONG) {
      out->writeBits(token.extra, RUN_LONG_EXTRA_BITS);
    }
  }
}

}  // namespace lzpack
