// Context-model blocks on the compressor's side.
#include "pack/ppm_encoder.h"

#include <cassert>
#include <cstring>

#include "ppm/ppm_block_format.h"
#include "ppm/ppm_coding.h"

namespace {

// The decoder's normalisation limits (ppm_range_decoder.h): a byte goes out while the top
// byte of the interval is settled, or while the width is below BOTTOM, which is then cut to
// the next multiple of BOTTOM.
const uint32_t RANGE_TOP = 1u << 24;
const uint32_t RANGE_BOTTOM = 1u << 15;
// The decoder holds four bytes of code beyond the last interval.
const int FLUSH_BYTES = 4;

// The coder the model's steps run over: each count it is asked for is the one that selects
// `target` in the current context (or the escape when the context lacks it, or masks it),
// and each interval is encoded.
struct SteeringEncoder {
  const PpmContextModel* model;
  uint32_t target;
  uint32_t* low;
  uint32_t* range;
  std::vector<uint8_t>* out;
  bool broken = false;

  uint32_t threshold(uint32_t total) {
    *range /= total;
    const PpmRecords r = model->records();
    const uint32_t c = model->minContext;
    uint32_t s = r.stats(c);
    uint32_t below = 0;
    for (uint32_t i = r.numStats(c); i > 0; --i, s += PPM_STATE_SIZE) {
      // Masked symbols (those an escape of this step passed) do not count; at a symbol's
      // first context nothing carries the current mask generation.
      if (model->charMask[r.symbol(s)] == model->escCount) continue;
      if (r.symbol(s) == target) return below;
      below += r.freq(s);
    }
    return below;
  }
  void decode(uint32_t lowCount, uint32_t highCount) {
    assert(highCount > lowCount);
    *low += *range * lowCount;
    *range *= highCount - lowCount;
  }
  bool decodeBinary(uint32_t probability) {
    *range >>= PPM_BINARY_TOTAL_BITS;
    const PpmRecords r = model->records();
    if (r.symbol(PpmRecords::oneState(model->minContext)) == target) {
      decode(0, probability);
      return true;
    }
    decode(probability, PPM_BINARY_TOTAL);
    return false;
  }
  void normalize() {
    for (;;) {
      if ((*low ^ (*low + *range)) >= RANGE_TOP) {
        if (*range >= RANGE_BOTTOM) return;
        *range = (0u - *low) & (RANGE_BOTTOM - 1);
      }
      out->push_back(uint8_t(*low >> 24));
      *range <<= 8;
      *low <<= 8;
    }
  }
};

}  // namespace

PpmEncoder::PpmEncoder() : escape_(PPM_DEFAULT_ESCAPE) {
  std::memset(static_cast<void*>(&model_), 0, sizeof model_);
  arenaInit(&model_.arena);
}

PpmEncoder::~PpmEncoder() { model_.release(); }

void PpmEncoder::forgetModel() {
  haveModel_ = false;
  escape_ = PPM_DEFAULT_ESCAPE;
}

void PpmEncoder::beginBlock(bool newModel, int32_t order, uint32_t memoryMiB, int32_t escapeSymbol) {
  assert(newModel || hasModel());
  uint32_t flags = PPM_FLAG_BLOCK;
  if (newModel) {
    assert(ppmOrderCodable(order) && memoryMiB >= 1 && memoryMiB <= PPM_MAX_MEMORY_MIB);
    flags |= PPM_FLAG_NEW_MODEL | ppmOrderCode(order);
  }
  const bool newEscape = escapeSymbol != escape_;
  if (newEscape) flags |= PPM_FLAG_NEW_ESCAPE;
  out_.push_back(uint8_t(flags));
  if (newModel) out_.push_back(uint8_t(memoryMiB - 1));
  if (newEscape) out_.push_back(uint8_t(escapeSymbol));
  escape_ = escapeSymbol;
  if (newModel) {
    assert(model_.arena.memory == nullptr || model_.arena.size == memoryMiB << PPM_MIB_SHIFT);
    model_.start(order, memoryMiB << PPM_MIB_SHIFT);
    haveModel_ = true;
  }
  low_ = 0;
  range_ = 0xFFFFFFFF;
}

void PpmEncoder::codeSymbol(uint32_t symbol) {
  SteeringEncoder coder = {&model_, symbol, &low_, &range_, &out_};
  const int32_t coded = ppmCodeSymbol(&model_, &coder);
  assert(coded == int32_t(symbol));
  (void)coded;
}

void PpmEncoder::encode(const uint8_t* data, size_t size) {
  const uint32_t escape = uint32_t(escape_);
  for (size_t i = 0; i < size; ++i) {
    codeSymbol(data[i]);
    if (data[i] == escape) codeSymbol(PPM_ESCAPE_LITERAL);
  }
}

void PpmEncoder::endBlock(int32_t code) {
  codeSymbol(uint32_t(escape_));
  codeSymbol(uint32_t(code));
  for (int i = 0; i < FLUSH_BYTES; ++i, low_ <<= 8) out_.push_back(uint8_t(low_ >> 24));
  low_ = 0;
  range_ = 0xFFFFFFFF;
}

namespace {

// The parts of the arena a model uses: the text, the blocks cut from the bottom of the units
// area and the contexts cut from its top (with the spare unit past the end).
struct Region {
  uint32_t from;
  uint32_t to;
};

void usedRegions(const PpmArena& a, Region regions[3]) {
  regions[0] = {a.start, a.text};
  regions[1] = {a.unitsStart, a.loUnit};
  regions[2] = {a.hiUnit, a.start + a.size + PPM_UNIT_SIZE};
}

}  // namespace

size_t PpmEncoder::savedBytes() const {
  if (!haveModel_) return 0;
  Region regions[3];
  usedRegions(model_.arena, regions);
  size_t bytes = 0;
  for (const Region& region : regions) bytes += region.to - region.from;
  return bytes;
}

void PpmEncoder::save(Saved* saved) const {
  std::memcpy(static_cast<void*>(&saved->model), &model_, sizeof model_);
  saved->units.clear();
  if (haveModel_) {
    Region regions[3];
    usedRegions(model_.arena, regions);
    for (const Region& region : regions) {
      const uint8_t* from = arenaAt(&model_.arena, region.from);
      saved->units.insert(saved->units.end(), from, from + (region.to - region.from));
    }
  }
  saved->low = low_;
  saved->range = range_;
  saved->outSize = out_.size();
  saved->escape = escape_;
  saved->haveModel = haveModel_;
}

void PpmEncoder::restore(const Saved& saved) {
  const PpmArena arena = model_.arena;
  std::memcpy(static_cast<void*>(&model_), &saved.model, sizeof model_);
  if (saved.model.arena.memory == nullptr) {
    // Saved before the first model: the arena made since stays for the next one.
    model_.arena = arena;
  } else if (saved.haveModel) {
    assert(saved.model.arena.memory == arena.memory);
    Region regions[3];
    usedRegions(model_.arena, regions);
    size_t at = 0;
    for (const Region& region : regions) {
      std::memcpy(arenaAt(&model_.arena, region.from), saved.units.data() + at, region.to - region.from);
      at += region.to - region.from;
    }
  }
  low_ = saved.low;
  range_ = saved.range;
  out_.resize(saved.outSize);
  escape_ = saved.escape;
  haveModel_ = saved.haveModel;
}
