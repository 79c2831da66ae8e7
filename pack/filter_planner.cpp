// The planner's walk: regions that headers describe are cut into ranges the filter machine
// can take (whole sample frames or pixel rows); plain data goes in chunks, each looked over
// for headers first (a header needs HEADER_PROBE bytes to be seen, so a chunk waits for them)
// and then checked for code and tables.
#include "pack/filter_planner.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pack/filter_transforms.h"
#include "pack/lz_encoder.h"

namespace filterpack {

namespace {

// Plain data is checked in chunks that any filter can take whole.
const uint32_t PLAIN_CHUNK = 0x1C000;
// Near calls (E8 with a target within 16 MiB either way) at least this often mark x86 code;
// in other data they come about once per 32 KiB.
const uint32_t CODE_CALL_SPACING = 1024;
// A record with the program's code, as a round figure, charged to a filter on trial (in
// proportion to the sample).
const uint64_t RECORD_COST = 64;
// The trial packs at most this much of an audio or image range: enough to see what a
// predictor does, at a fraction of the time.
const uint32_t TRIAL_SAMPLE = 0x8000;
// Tables: record widths tried, the sample the byte statistics are taken over, and how much
// the delta must lower the order-0 entropy to be worth a trial.
const uint32_t TABLE_WIDTHS[] = {1, 2, 3, 4, 6, 8, 12, 16, 20, 24, 32};
const uint32_t TABLE_SAMPLE = 0x8000;
const double TABLE_GAIN = 0.85;
// Files at positions from 2 GiB on would overflow the x86 routine's position arithmetic.
const uint64_t X86_POSITION_LIMIT = uint64_t(1) << 31;
const uint32_t RGB_PIXEL_BYTES = 3;

bool isX86(FilterKind kind) { return kind == FILTER_X86_CALL || kind == FILTER_X86_CALL_JUMP; }
bool isMedia(FilterKind kind) { return kind == FILTER_AUDIO || kind == FILTER_RGB; }

bool looksLikeCode(const uint8_t* d, uint32_t size) {
  uint32_t calls = 0;
  for (uint32_t i = 0; i + 5 <= size; ++i) {
    if (d[i] == 0xE8 && (d[i + 4] == 0 || d[i + 4] == 0xFF)) ++calls;
  }
  return uint64_t(calls) * CODE_CALL_SPACING >= size;
}

double entropyBits(const uint32_t* counts, uint32_t total) {
  double bits = 0;
  for (uint32_t s = 0; s < 256; ++s) {
    if (counts[s] != 0) bits -= counts[s] * std::log2(double(counts[s]) / total);
  }
  return bits;
}

// Byte counts of the bytes from `from` to n of `values`, kept in four partial counts summed
// at the end: runs of one value (spaces in text, zeros in tables) would otherwise wait on
// the increment of one counter each time.
template <typename Value>
void countValues(uint32_t from, uint32_t n, Value value, uint32_t* counts) {
  uint32_t partial[4][256] = {};
  uint32_t i = from;
  for (; i + 4 <= n; i += 4) {
    for (uint32_t k = 0; k < 4; ++k) partial[k][value(i + k)]++;
  }
  for (; i < n; ++i) partial[0][value(i)]++;
  for (uint32_t s = 0; s < 256; ++s) counts[s] = partial[0][s] + partial[1][s] + partial[2][s] + partial[3][s];
}

// The record width whose byte delta flattens the sample most, or 0 when none does enough.
uint32_t tableWidth(const uint8_t* d, uint32_t size) {
  const uint32_t n = std::min(size, TABLE_SAMPLE);
  if (n < 2 * TABLE_WIDTHS[sizeof TABLE_WIDTHS / sizeof TABLE_WIDTHS[0] - 1]) return 0;
  uint32_t counts[256];
  countValues(0, n, [d](uint32_t i) { return d[i]; }, counts);
  double best = entropyBits(counts, n) * TABLE_GAIN;
  uint32_t bestWidth = 0;
  for (const uint32_t w : TABLE_WIDTHS) {
    countValues(w, n, [d, w](uint32_t i) { return uint8_t(d[i - w] - d[i]); }, counts);
    const double bits = entropyBits(counts, n - w) * n / (n - w);
    if (bits < best) best = bits, bestWidth = w;
  }
  return bestWidth;
}

}  // namespace

FilterPlanner::FilterPlanner() = default;
FilterPlanner::~FilterPlanner() = default;

void FilterPlanner::beginFile() {
  settled_ = 0;
  headersFrom_ = 0;
  regions_.clear();
}

// Skipped bytes are looked through for headers as plain data is (the bytes of a region
// are not), so that the samples of a WAV whose header went to the model are still filtered
// where LZ packs them. A region that goes on past the skipped bytes is filtered again from
// its first whole unit after them.
void FilterPlanner::skip(const uint8_t* data, uint32_t size) {
  const uint64_t offset = settled_ + size;
  size_t next = 0;  // the first waiting region that ends after h
  for (uint64_t h = std::max(settled_, headersFrom_); h < offset;) {
    while (next < regions_.size() && regions_[next].end <= h) ++next;
    if (next < regions_.size() && regions_[next].start <= h) {
      h = regions_[next].end;
      continue;
    }
    if (addRegionsAt(data + (h - settled_), uint32_t(offset - h), h)) next = 0;
    ++h;
  }
  settled_ = offset;
  if (headersFrom_ < offset) headersFrom_ = offset;
  while (!regions_.empty() && regions_.front().start < offset) {
    FilterRegion& r = regions_.front();
    const uint64_t unit = std::max<uint32_t>(r.unit, 1);
    r.start += (offset - r.start + unit - 1) / unit * unit;
    if (r.start < r.end) break;
    regions_.pop_front();
  }
}

uint32_t FilterPlanner::settle(uint8_t* data, uint32_t available, bool atEnd, std::vector<FilterRange>* ranges) {
  const uint64_t begin = settled_;
  const uint64_t end = begin + available;
  for (;;) {
    while (!regions_.empty() && regions_.front().end <= settled_) regions_.pop_front();
    if (settled_ >= end) break;
    uint8_t* const at = data + (settled_ - begin);
    const bool inRegion = !regions_.empty() && regions_.front().start <= settled_;
    if (!(inRegion ? settleRegionChunk(at, end, atEnd, ranges) : settlePlainChunk(at, end, atEnd, ranges))) break;
  }
  return uint32_t(settled_ - begin);
}

bool FilterPlanner::settleRegionChunk(uint8_t* data, uint64_t end, bool atEnd, std::vector<FilterRange>* ranges) {
  const FilterRegion& r = regions_.front();
  const uint64_t limit = isX86(r.kind) ? X86_RANGE_LIMIT : OUTPUT_AFTER_INPUT_RANGE_LIMIT;
  const uint64_t left = r.end - settled_;
  uint64_t length = std::min(left, limit);
  if (length < left && length > r.unit) length -= length % r.unit;
  if (settled_ + length > end) {
    if (!atEnd) return false;
    length = end - settled_;
  }
  tryRange(data, settled_, uint32_t(length), r.kind, r.channels, ranges);
  settled_ += length;
  return true;
}

bool FilterPlanner::settlePlainChunk(uint8_t* data, uint64_t end, bool atEnd, std::vector<FilterRange>* ranges) {
  uint64_t chunkEnd = settled_ + PLAIN_CHUNK;
  if (!regions_.empty()) chunkEnd = std::min(chunkEnd, regions_.front().start);
  if (chunkEnd + HEADER_PROBE > end && !atEnd) return false;
  chunkEnd = std::min(chunkEnd, end);
  const uint64_t headersTo = chunkEnd;
  for (uint64_t h = std::max(settled_, headersFrom_); h < headersTo; ++h) {
    if (addRegionsAt(data + (h - settled_), uint32_t(end - h), h)) {
      chunkEnd = h;
      headersFrom_ = h + 1;
      break;
    }
  }
  headersFrom_ = std::max(headersFrom_, chunkEnd);
  if (chunkEnd == settled_) return true;
  const uint32_t length = uint32_t(chunkEnd - settled_);
  if (looksLikeCode(data, length)) {
    tryRange(data, settled_, length, FILTER_X86_CALL_JUMP, 0, ranges);
  } else if (const uint32_t width = tableWidth(data, length)) {
    tryRange(data, settled_, length, FILTER_DELTA, width, ranges);
  }
  settled_ = chunkEnd;
  return true;
}

bool FilterPlanner::addRegionsAt(const uint8_t* data, uint32_t size, uint64_t at) {
  // Every header known starts with one of these bytes, or is taken only at the file's start.
  if (data[0] != 'M' && data[0] != 0x7F && data[0] != 'R' && at != 0) return false;
  std::vector<FilterRegion> found;
  if (!findRegions(data, std::min(size, HEADER_PROBE), at, &found)) return false;
  addRegions(found);
  return true;
}

// Regions of a new header join those waiting; where they overlap, the earlier one keeps
// its bytes.
void FilterPlanner::addRegions(const std::vector<FilterRegion>& found) {
  std::vector<FilterRegion> all(regions_.begin(), regions_.end());
  all.insert(all.end(), found.begin(), found.end());
  std::stable_sort(all.begin(), all.end(), [](const FilterRegion& a, const FilterRegion& b) { return a.start < b.start; });
  regions_.clear();
  for (FilterRegion r : all) {
    if (!regions_.empty()) r.start = std::max(r.start, regions_.back().end);
    r.start = std::max(r.start, settled_);
    if (r.start < r.end) regions_.push_back(r);
  }
}

uint64_t FilterPlanner::trialSize(const uint8_t* bytes, uint32_t length) {
  if (trial_ == nullptr) {
    trial_.reset(new LzEncoder(LzEncoder::MIN_LEVEL));
    trial_->setFilters(false);
  }
  uint64_t packed = 0;
  const LzEncoder::Sink count = [&packed](const uint8_t*, size_t size) { packed += size; };
  trial_->beginFile(false);
  trial_->write(bytes, length, count);
  trial_->finishFile(count);
  return packed;
}

namespace {

struct Candidate {
  FilterKind kind;
  uint32_t channels;
};

// The filters tried for a range: both x86 forms for code; the predictor, or else a plain
// delta of the same channels, for audio and images.
std::vector<Candidate> candidatesFor(FilterKind kind, uint32_t channels) {
  if (isX86(kind)) return {{FILTER_X86_CALL, 0}, {FILTER_X86_CALL_JUMP, 0}};
  if (kind == FILTER_AUDIO) return {{FILTER_AUDIO, channels}, {FILTER_DELTA, channels}};
  if (kind == FILTER_RGB && channels % RGB_PIXEL_BYTES == 0) {
    return {{FILTER_RGB, channels}, {FILTER_DELTA, RGB_PIXEL_BYTES}};
  }
  if (kind == FILTER_RGB) return {{FILTER_DELTA, RGB_PIXEL_BYTES}};
  return {{kind, channels}};
}

}  // namespace

void FilterPlanner::transform(const uint8_t* bytes, uint64_t start, uint32_t length, FilterKind kind,
                              uint32_t channels) {
  scratch_.resize(length);
  switch (kind) {
    case FILTER_X86_CALL:
    case FILTER_X86_CALL_JUMP:
      std::memcpy(scratch_.data(), bytes, length);
      x86Forward(scratch_.data(), length, uint32_t(start), kind == FILTER_X86_CALL_JUMP);
      break;
    case FILTER_DELTA: deltaForward(bytes, scratch_.data(), length, channels); break;
    case FILTER_AUDIO: audioForward(bytes, scratch_.data(), length, channels); break;
    case FILTER_RGB: rgbForward(bytes, scratch_.data(), length, channels); break;
    default: break;
  }
}

// The trial packs the range, or for audio and images a sample from its start (whole sample
// frames or rows), transformed as if it were the range: their predictors gain much or
// nothing, so a sample tells. Code and tables gain a little where they gain, and a sample
// misjudges them.
void FilterPlanner::tryRange(uint8_t* bytes, uint64_t start, uint32_t length, FilterKind kind, uint32_t channels,
                             std::vector<FilterRange>* ranges) {
  if (length == 0 || (isX86(kind) && start + length >= X86_POSITION_LIMIT)) return;
  const uint32_t unit = std::max<uint32_t>(channels, 1);
  uint32_t sample = length;
  if (isMedia(kind) && length > TRIAL_SAMPLE && TRIAL_SAMPLE >= unit) sample = TRIAL_SAMPLE - TRIAL_SAMPLE % unit;
  uint64_t best = trialSize(bytes, sample);
  const uint64_t recordCost = RECORD_COST * sample / length;
  const Candidate* keptAs = nullptr;
  const std::vector<Candidate> candidates = candidatesFor(kind, channels);
  for (const Candidate& c : candidates) {
    transform(bytes, start, sample, c.kind, c.channels);
    const uint64_t size = trialSize(scratch_.data(), sample) + recordCost;
    if (size < best) {
      best = size;
      keptAs = &c;
    }
  }
  if (keptAs == nullptr) return;
  transform(bytes, start, length, keptAs->kind, keptAs->channels);
  std::memcpy(bytes, scratch_.data(), length);
  ranges->push_back(filterRange(keptAs->kind, start, length, keptAs->channels));
}

}  // namespace filterpack
