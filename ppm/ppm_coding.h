// Coding one symbol with the context model, over any range coder with the interface of
// PpmRangeDecoder (threshold, decode, decodeBinary, normalize, broken). The decoder's coder
// reads each count from the stream; the compressor's coder answers each count with the one
// that selects the byte it is to code (or the escape when the context lacks it) and writes
// the interval. Both thus walk the same steps and keep identical models. The tests also run
// the model over an independent codec's coder to compare it with another implementation.
//
// Every check on a reference or a count is one PPM_REQUIRE line: it records the reason and
// fails the symbol, so corrupt data never leads outside the arena.
#pragma once

#include "ppm/ppm_context_model.h"
#include "ppm/ppm_tables.h"
#include "ppm/ppm_update.h"

inline bool ppmFail(PpmContextModel* p, PpmReject reason) {
  p->reject = reason;
  return false;
}

#define PPM_REQUIRE(p, condition, reason) \
  do {                                     \
    if (!(condition)) return ppmFail((p), (reason)); \
  } while (0)

// A context must lie among the units: above the text and not past the arena's end.
inline bool ppmContextInUnits(const PpmContextModel* p, uint32_t c) { return c > p->arena.text && c <= p->arena.end; }

// A state array must lie among the units as a whole.
inline bool ppmStatsInUnits(const PpmContextModel* p, uint32_t c) {
  const PpmRecords r = p->records();
  const uint32_t stats = r.stats(c);
  const uint32_t bytes = r.numStats(c) * PPM_STATE_SIZE;
  return stats > p->arena.text && stats <= p->arena.end && bytes <= p->arena.start + p->arena.size - stats;
}

// Binary statistics have 64 columns: the upper half serves contexts met before the current
// run of successes started (a negative run length).
const uint32_t PPM_NO_RUN_COLUMNS = 0x20;
// A binary escape's probability picks one of 16 initial escapes for a context's second symbol.
const uint32_t PPM_EXP_ESCAPE_SHIFT = PPM_BINARY_TOTAL_BITS - 4;
// Escape estimates tell contexts whose frequencies are thin (below this per symbol) apart.
const uint32_t PPM_THIN_SUM_PER_SYMBOL = 11;

// The mean a probability or estimate moves by per update.
inline uint32_t ppmMean(uint32_t value) { return (value + (1u << (PPM_PERIOD_BITS - 2))) >> PPM_PERIOD_BITS; }

// A one-symbol context: the probability of its symbol comes from the binary statistics,
// chosen by the symbol's frequency, the suffix's size, the last symbol, success and run.
template <class Coder>
bool ppmDecodeBinary(PpmContextModel* p, Coder* coder) {
  const PpmRecords r = p->records();
  const uint32_t c = p->minContext;
  const uint32_t s = PpmRecords::oneState(c);
  const uint32_t suffix = r.suffix(c);
  PPM_REQUIRE(p, ppmContextInUnits(p, suffix), PPM_REJECT_SUFFIX);
  const uint32_t freq = r.freq(s);
  PPM_REQUIRE(p, freq >= 1 && freq <= PPM_BINARY_ROWS, PPM_REJECT_CONTEXT);
  p->hiBitsFlag = uint8_t(ppmHighBits(r.symbol(p->foundState)));
  uint16_t* const probability =
      &p->binSumm[freq - 1][p->prevSuccess + ppmBinaryColumn(r.numStats(suffix) - 1) + p->hiBitsFlag +
                            2 * ppmHighBits(r.symbol(s)) + (p->runLength < 0 ? PPM_NO_RUN_COLUMNS : 0)];
  const uint32_t bs = *probability;
  if (coder->decodeBinary(bs)) {
    p->foundState = s;
    if (freq < PPM_BINARY_ROWS) r.setFreq(s, freq + 1);
    *probability = uint16_t(bs + PPM_INTERVAL - ppmMean(bs));
    p->prevSuccess = 1;
    ++p->runLength;
    return true;
  }
  *probability = uint16_t(bs - ppmMean(bs));
  p->initEsc = PPM_EXP_ESCAPE[*probability >> PPM_EXP_ESCAPE_SHIFT];
  p->numMasked = 1;
  p->charMask[r.symbol(s)] = p->escCount;
  p->prevSuccess = 0;
  p->foundState = 0;
  return true;
}

// A context with several symbols, nothing masked yet. An escape masks all of them.
template <class Coder>
bool ppmDecodeFirst(PpmContextModel* p, Coder* coder) {
  const PpmRecords r = p->records();
  const uint32_t c = p->minContext;
  const uint32_t total = r.sum(c);
  const uint32_t count = coder->threshold(total);
  PPM_REQUIRE(p, count < total, PPM_REJECT_COUNT);
  uint32_t s = r.stats(c);
  uint32_t high = r.freq(s);
  if (count < high) {
    coder->decode(0, high);
    p->prevSuccess = 2 * high > total ? 1 : 0;
    p->runLength += p->prevSuccess;
    p->foundState = s;
    r.setFreq(s, high + 4);
    r.setSum(c, total + 4);
    if (high + 4 > PPM_MAX_FREQ) ppmRescale(p);
    return true;
  }
  p->prevSuccess = 0;
  const uint32_t numStats = r.numStats(c);
  for (uint32_t i = numStats - 1; i > 0; --i) {
    s += PPM_STATE_SIZE;
    high += r.freq(s);
    if (high > count) {
      coder->decode(high - r.freq(s), high);
      ppmUpdateLater(p, s);
      return true;
    }
  }
  coder->decode(high, total);
  p->hiBitsFlag = uint8_t(ppmHighBits(r.symbol(p->foundState)));
  for (uint32_t i = 0, t = r.stats(c); i < numStats; ++i, t += PPM_STATE_SIZE) p->charMask[r.symbol(t)] = p->escCount;
  p->numMasked = numStats;
  p->foundState = 0;
  return true;
}

// The escape estimate of a context after an escape from a longer one; *escFreq gets it.
inline PpmSee* ppmEscapeEstimate(PpmContextModel* p, uint32_t c, uint32_t unmasked, uint32_t* escFreq) {
  const PpmRecords r = p->records();
  const uint32_t numStats = r.numStats(c);
  if (numStats == 256) {
    *escFreq = 1;
    return &p->dummySee;
  }
  const int32_t suffixExtra = int32_t(r.numStats(r.suffix(c))) - int32_t(numStats);
  PpmSee* const see = &p->see[p->seeRow[unmasked - 1]]
                            [(int32_t(unmasked) < suffixExtra ? 1 : 0) + 2 * (r.sum(c) < PPM_THIN_SUM_PER_SYMBOL * numStats ? 1 : 0) +
                             4 * (p->numMasked > unmasked ? 1 : 0) + p->hiBitsFlag];
  const uint32_t mean = uint32_t(see->sum >> see->shift);
  see->sum = uint16_t(see->sum - mean);
  *escFreq = mean + (mean == 0 ? 1 : 0);
  return see;
}

inline void ppmUpdateSee(PpmSee* see) {
  if (see->shift < PPM_PERIOD_BITS && --see->count == 0) {
    see->sum = uint16_t(see->sum * 2);
    see->count = uint8_t(3 << see->shift++);
  }
}

// A context reached by escapes: only its unmasked symbols compete, with an estimated escape.
template <class Coder>
bool ppmDecodeMasked(PpmContextModel* p, Coder* coder) {
  const PpmRecords r = p->records();
  const uint32_t c = p->minContext;
  PPM_REQUIRE(p, ppmStatsInUnits(p, c), PPM_REJECT_STATS);
  const uint32_t numStats = r.numStats(c);
  const uint32_t unmasked = numStats - p->numMasked;
  PPM_REQUIRE(p, unmasked <= 256 && (numStats == 256 || ppmContextInUnits(p, r.suffix(c))), PPM_REJECT_MASK);
  uint32_t escFreq;
  PpmSee* const see = ppmEscapeEstimate(p, c, unmasked, &escFreq);
  uint32_t states[256];
  uint32_t high = 0;
  uint32_t s = r.stats(c);
  const uint32_t end = s + numStats * PPM_STATE_SIZE;
  for (uint32_t k = 0; k < unmasked; ++k, s += PPM_STATE_SIZE) {
    while (s < end && p->charMask[r.symbol(s)] == p->escCount) s += PPM_STATE_SIZE;
    PPM_REQUIRE(p, s < end, PPM_REJECT_MASK);
    high += r.freq(s);
    states[k] = s;
  }
  const uint32_t total = escFreq + high;
  const uint32_t count = coder->threshold(total);
  PPM_REQUIRE(p, count < total, PPM_REJECT_MASKED_COUNT);
  if (count < high) {
    uint32_t k = 0;
    uint32_t upper = r.freq(states[0]);
    while (upper <= count) upper += r.freq(states[++k]);
    coder->decode(upper - r.freq(states[k]), upper);
    ppmUpdateSee(see);
    ppmUpdateAfterEscape(p, states[k]);
    return true;
  }
  coder->decode(high, total);
  for (uint32_t k = 0; k < unmasked; ++k) p->charMask[r.symbol(states[k])] = p->escCount;
  see->sum = uint16_t(see->sum + total);
  p->numMasked = numStats;
  return true;
}

// Decodes until a symbol is found: in the current context, then after each escape in the
// next suffix that has unmasked symbols. The coder is normalised after every interval.
template <class Coder>
bool ppmFindSymbol(PpmContextModel* p, Coder* coder) {
  const PpmRecords r = p->records();
  PPM_REQUIRE(p, ppmContextInUnits(p, p->minContext), PPM_REJECT_CONTEXT);
  if (r.numStats(p->minContext) != 1) {
    PPM_REQUIRE(p, ppmStatsInUnits(p, p->minContext), PPM_REJECT_STATS);
    if (!ppmDecodeFirst(p, coder)) return false;
  } else if (!ppmDecodeBinary(p, coder)) {
    return false;
  }
  while (p->foundState == 0) {
    coder->normalize();
    do {
      ++p->orderFall;
      p->minContext = r.suffix(p->minContext);
      PPM_REQUIRE(p, ppmContextInUnits(p, p->minContext), PPM_REJECT_SUFFIX);
    } while (r.numStats(p->minContext) == p->numMasked);
    if (!ppmDecodeMasked(p, coder)) return false;
  }
  return true;
}

template <class Coder>
bool ppmDecodeNext(PpmContextModel* p, Coder* coder, uint32_t* symbol) {
  if (!ppmFindSymbol(p, coder)) return false;
  *symbol = p->records().symbol(p->foundState);
  ppmNextContext(p);
  coder->normalize();
  PPM_REQUIRE(p, !coder->broken, PPM_REJECT_CODER);
  return true;
}

// The next byte, or -1 with p->reject set.
template <class Coder>
int32_t ppmCodeSymbol(PpmContextModel* p, Coder* coder) {
  uint32_t symbol;
  return ppmDecodeNext(p, coder, &symbol) ? int32_t(symbol) : -1;
}
