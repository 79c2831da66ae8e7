// Variant H's model update. All records are arena offsets; the procedures follow the
// published algorithm step for step, since the compressor's model must evolve identically
// (a different choice of frequency or allocation order would restart it elsewhere).
#include "ppm/ppm_update.h"

#include "ppm/ppm_tables.h"

namespace {

// The found symbol gains in its suffix while rarer than this in the current context...
const uint32_t SUFFIX_GAIN_BELOW = PPM_MAX_FREQ / 4;
// ...by one up to this in a one-symbol suffix, else by two up to the second limit.
const uint32_t ONE_STATE_GAIN_LIMIT = 32;
const uint32_t SUFFIX_GAIN_LIMIT = PPM_MAX_FREQ - 9;
// A one-symbol context that gains a second symbol doubles its frequency, up to a cap.
const uint32_t DOUBLING_LIMIT = PPM_MAX_FREQ / 4 - 1;
const uint32_t DOUBLED_CAP = PPM_MAX_FREQ - 4;

// A state's six bytes, held outside the arena while its place is reused.
struct StateCopy {
  uint8_t bytes[PPM_STATE_SIZE];
};

StateCopy takeState(const PpmRecords& r, uint32_t s) {
  StateCopy copy;
  __builtin_memcpy(copy.bytes, r.m + s, PPM_STATE_SIZE);
  return copy;
}

void putState(const PpmRecords& r, uint32_t s, const StateCopy& copy) {
  __builtin_memcpy(r.m + s, copy.bytes, PPM_STATE_SIZE);
}

// The state of `symbol` in context c (several symbols), or 0 when a damaged model lacks it.
uint32_t findState(const PpmRecords& r, uint32_t c, uint32_t symbol) {
  uint32_t s = r.stats(c);
  for (uint32_t n = r.numStats(c); n > 0; --n, s += PPM_STATE_SIZE) {
    if (r.symbol(s) == symbol) return s;
  }
  return 0;
}

// The state of `symbol` in a suffix context: a one-symbol context holds only that symbol.
uint32_t suffixState(const PpmRecords& r, uint32_t c, uint32_t symbol) {
  return r.numStats(c) != 1 ? findState(r, c, symbol) : PpmRecords::oneState(c);
}

// Keeps the states of several symbols sorted by falling frequency after halving them.
uint32_t halveFrequencies(PpmContextModel* p, uint32_t stats, uint32_t count, int32_t* escFreq) {
  const PpmRecords r = p->records();
  const uint32_t adder = p->orderFall != 0 ? 1 : 0;
  uint32_t sum = (r.freq(stats) + adder) >> 1;
  r.setFreq(stats, sum);
  uint32_t s = stats;
  for (uint32_t i = count - 1; i > 0; --i) {
    s += PPM_STATE_SIZE;
    *escFreq -= int32_t(r.freq(s));
    const uint32_t freq = (r.freq(s) + adder) >> 1;
    r.setFreq(s, freq);
    sum += freq;
    if (freq > r.freq(s - PPM_STATE_SIZE)) {
      const StateCopy moving = takeState(r, s);
      uint32_t to = s;
      do {
        r.copyState(to, to - PPM_STATE_SIZE);
        to -= PPM_STATE_SIZE;
      } while (to != stats && freq > r.freq(to - PPM_STATE_SIZE));
      putState(r, to, moving);
    }
  }
  return sum;
}

// The context creation of variant H: from the current context's suffixes, the states whose
// successor is still the found state's text position get new one-symbol contexts, longest
// last. `suffixHit` is the found symbol's state in the suffix when the update already has it.
uint32_t createSuccessors(PpmContextModel* p, bool skip, uint32_t suffixHit) {
  const PpmRecords r = p->records();
  uint32_t pc = p->minContext;
  const uint32_t upBranch = r.successor(p->foundState);
  const uint32_t foundSymbol = r.symbol(p->foundState);
  uint32_t chain[PPM_MAX_ORDER];
  uint32_t n = 0;
  bool walk = true;
  if (!skip) {
    chain[n++] = p->foundState;
    walk = r.suffix(pc) != 0;
  }
  if (walk) {
    uint32_t s = suffixHit;
    if (s != 0) pc = r.suffix(pc);
    for (;;) {
      if (s == 0) {
        pc = r.suffix(pc);
        if (pc == 0) return 0;
        s = suffixState(r, pc, foundSymbol);
        if (s == 0) return 0;
      }
      if (r.successor(s) != upBranch) {
        pc = r.successor(s);
        break;
      }
      if (n >= PPM_MAX_ORDER) return 0;
      chain[n++] = s;
      s = 0;
      if (r.suffix(pc) == 0) break;
    }
  }
  if (n == 0) return pc;

  // The new contexts predict the symbol that followed in the text, with a frequency taken
  // from its share in the context they hang under.
  const uint32_t upSymbol = r.m[upBranch];
  const uint32_t upSuccessor = upBranch + 1;
  uint32_t upFreq;
  if (r.numStats(pc) != 1) {
    if (pc <= p->arena.text) return 0;
    const uint32_t s = findState(r, pc, upSymbol);
    if (s == 0) return 0;
    const uint32_t cf = r.freq(s) - 1;
    const uint32_t s0 = r.sum(pc) - r.numStats(pc) - cf;
    upFreq = 1 + (2 * cf <= s0 ? (5 * cf > s0 ? 1 : 0) : (2 * cf + 3 * s0 - 1) / (2 * s0));
  } else {
    upFreq = r.freq(PpmRecords::oneState(pc));
  }
  do {
    const uint32_t child = arenaAllocContext(&p->arena);
    if (child == 0) return 0;
    const uint32_t one = PpmRecords::oneState(child);
    r.setNumStats(child, 1);
    r.setSymbol(one, upSymbol);
    r.setFreq(one, upFreq);
    r.setSuccessor(one, upSuccessor);
    r.setSuffix(child, pc);
    r.setSuccessor(chain[--n], child);
    pc = child;
  } while (n != 0);
  return pc;
}

// The found symbol gains in the suffix too (while still rare here); returns its state there,
// or 0 when it was not looked at.
uint32_t updateSuffix(PpmContextModel* p, uint32_t foundSymbol, uint32_t foundFreq, bool* damaged) {
  const PpmRecords r = p->records();
  const uint32_t pc = r.suffix(p->minContext);
  if (foundFreq >= SUFFIX_GAIN_BELOW || pc == 0) return 0;
  if (r.numStats(pc) == 1) {
    const uint32_t s = PpmRecords::oneState(pc);
    if (r.freq(s) < ONE_STATE_GAIN_LIMIT) r.setFreq(s, r.freq(s) + 1);
    return s;
  }
  uint32_t s = r.stats(pc);
  if (r.symbol(s) != foundSymbol) {
    s = findState(r, pc, foundSymbol);
    if (s == 0) {
      *damaged = true;
      return 0;
    }
    if (r.freq(s) >= r.freq(s - PPM_STATE_SIZE)) {
      r.swapStates(s, s - PPM_STATE_SIZE);
      s -= PPM_STATE_SIZE;
    }
  }
  if (r.freq(s) < SUFFIX_GAIN_LIMIT) {
    r.setFreq(s, r.freq(s) + 2);
    r.setSum(pc, r.sum(pc) + 2);
  }
  return s;
}

// Adds the found symbol to context pc, which the escapes passed; false when memory ran out.
bool addSymbol(PpmContextModel* p, uint32_t pc, uint32_t foundSymbol, uint32_t foundFreq, uint32_t successor,
               uint32_t ns, uint32_t s0) {
  const PpmRecords r = p->records();
  const uint32_t ns1 = r.numStats(pc);
  if (ns1 != 1) {
    if ((ns1 & 1) == 0) {
      const uint32_t stats = arenaExpandUnits(&p->arena, r.stats(pc), ns1 >> 1);
      if (stats == 0) return false;
      r.setStats(pc, stats);
    }
    const uint32_t sum = r.sum(pc);
    r.setSum(pc, sum + (2 * ns1 < ns ? 1 : 0) + 2 * ((4 * ns1 <= ns && sum <= 8 * ns1) ? 1 : 0));
  } else {
    const uint32_t stats = arenaAllocUnits(&p->arena, 1);
    if (stats == 0) return false;
    r.copyState(stats, PpmRecords::oneState(pc));
    r.setStats(pc, stats);
    const uint32_t freq = r.freq(stats) < DOUBLING_LIMIT ? 2 * r.freq(stats) : DOUBLED_CAP;
    r.setFreq(stats, freq);
    r.setSum(pc, freq + p->initEsc + (ns > 3 ? 1 : 0));
  }
  // The new symbol's frequency weighs its frequency where it was found against the two
  // contexts' sums: small shares give 1 to 3 (and the sum grows by 3), large ones 4 to 7.
  uint32_t cf = 2 * foundFreq * (r.sum(pc) + 6);
  const uint32_t sf = s0 + r.sum(pc);
  if (cf < 6 * sf) {
    cf = 1 + (cf > sf ? 1 : 0) + (cf >= 4 * sf ? 1 : 0);
    r.setSum(pc, r.sum(pc) + 3);
  } else {
    cf = 4 + (cf >= 9 * sf ? 1 : 0) + (cf >= 12 * sf ? 1 : 0) + (cf >= 15 * sf ? 1 : 0);
    r.setSum(pc, r.sum(pc) + cf);
  }
  const uint32_t s = r.stats(pc) + ns1 * PPM_STATE_SIZE;
  r.setSuccessor(s, successor);
  r.setSymbol(s, foundSymbol);
  r.setFreq(s, cf);
  r.setNumStats(pc, ns1 + 1);
  return true;
}

// The full update; false when memory ran out (or the model was found damaged).
bool updateModel(PpmContextModel* p) {
  const PpmRecords r = p->records();
  const uint32_t foundSymbol = r.symbol(p->foundState);
  const uint32_t foundFreq = r.freq(p->foundState);
  uint32_t foundSuccessor = r.successor(p->foundState);
  bool damaged = false;
  const uint32_t suffixHit = updateSuffix(p, foundSymbol, foundFreq, &damaged);
  if (damaged) return false;
  if (p->orderFall == 0) {
    const uint32_t next = createSuccessors(p, true, suffixHit);
    r.setSuccessor(p->foundState, next);
    p->minContext = p->maxContext = next;
    return next != 0;
  }
  PpmArena* const arena = &p->arena;
  r.m[arena->text++] = uint8_t(foundSymbol);
  uint32_t successor = arena->text;
  if (arena->text >= arena->unitsStart) return false;
  if (foundSuccessor != 0) {
    if (foundSuccessor <= arena->text) {
      foundSuccessor = createSuccessors(p, false, suffixHit);
      if (foundSuccessor == 0) return false;
    }
    if (--p->orderFall == 0) {
      successor = foundSuccessor;
      if (p->maxContext != p->minContext) --arena->text;
    }
  } else {
    r.setSuccessor(p->foundState, successor);
    foundSuccessor = p->minContext;
  }
  const uint32_t ns = r.numStats(p->minContext);
  const uint32_t s0 = r.sum(p->minContext) - ns - (foundFreq - 1);
  for (uint32_t pc = p->maxContext; pc != p->minContext; pc = r.suffix(pc)) {
    if (!addSymbol(p, pc, foundSymbol, foundFreq, successor, ns, s0)) return false;
  }
  p->maxContext = p->minContext = foundSuccessor;
  return true;
}

}  // namespace

void ppmRescale(PpmContextModel* p) {
  const PpmRecords r = p->records();
  const uint32_t c = p->minContext;
  const uint32_t oldCount = r.numStats(c);
  const uint32_t stats = r.stats(c);
  for (uint32_t s = p->foundState; s != stats; s -= PPM_STATE_SIZE) r.swapStates(s, s - PPM_STATE_SIZE);
  r.setFreq(stats, r.freq(stats) + 4);
  r.setSum(c, r.sum(c) + 4);
  int32_t escFreq = int32_t(r.sum(c)) - int32_t(r.freq(stats));
  uint32_t sum = halveFrequencies(p, stats, oldCount, &escFreq);
  uint32_t count = oldCount;
  uint32_t last = stats + (oldCount - 1) * PPM_STATE_SIZE;
  if (r.freq(last) == 0) {
    uint32_t zeros = 0;
    do {
      ++zeros;
      last -= PPM_STATE_SIZE;
    } while (r.freq(last) == 0);
    escFreq += int32_t(zeros);
    count -= zeros;
    r.setNumStats(c, count);
    if (count == 1) {
      StateCopy only = takeState(r, stats);
      do {
        only.bytes[STATE_FREQ] = uint8_t(only.bytes[STATE_FREQ] - (only.bytes[STATE_FREQ] >> 1));
        escFreq >>= 1;
      } while (escFreq > 1);
      arenaFreeUnits(&p->arena, stats, (oldCount + 1) >> 1);
      p->foundState = PpmRecords::oneState(c);
      putState(r, p->foundState, only);
      return;
    }
  }
  escFreq -= escFreq >> 1;
  sum += uint32_t(escFreq);
  r.setSum(c, sum);
  const uint32_t oldUnits = (oldCount + 1) >> 1;
  const uint32_t newUnits = (count + 1) >> 1;
  if (oldUnits != newUnits) r.setStats(c, arenaShrinkUnits(&p->arena, stats, oldUnits, newUnits));
  p->foundState = r.stats(c);
}

void ppmUpdateLater(PpmContextModel* p, uint32_t state) {
  const PpmRecords r = p->records();
  p->foundState = state;
  r.setFreq(state, r.freq(state) + 4);
  r.setSum(p->minContext, r.sum(p->minContext) + 4);
  const uint32_t before = state - PPM_STATE_SIZE;
  if (r.freq(state) > r.freq(before)) {
    r.swapStates(state, before);
    p->foundState = before;
    if (r.freq(before) > PPM_MAX_FREQ) ppmRescale(p);
  }
}

void ppmUpdateAfterEscape(PpmContextModel* p, uint32_t state) {
  const PpmRecords r = p->records();
  p->foundState = state;
  r.setFreq(state, r.freq(state) + 4);
  r.setSum(p->minContext, r.sum(p->minContext) + 4);
  if (r.freq(state) > PPM_MAX_FREQ) ppmRescale(p);
  ++p->escCount;
  p->runLength = p->initRunLength;
}

void ppmNextContext(PpmContextModel* p) {
  const PpmRecords r = p->records();
  const uint32_t successor = r.successor(p->foundState);
  if (p->orderFall == 0 && successor > p->arena.text) {
    p->minContext = p->maxContext = successor;
    return;
  }
  if (!updateModel(p)) {
    p->restart();
    p->escCount = 0;
  }
  if (p->escCount == 0) {
    p->escCount = 1;
    for (uint8_t& mask : p->charMask) mask = 0;
  }
}
