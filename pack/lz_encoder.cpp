// The streaming driver of the compressor: input goes into a buffer that keeps one window of
// history behind the parse position; the parse runs frame by frame once a frame and its
// lookahead are in; tokens go to the block coder, whose finished bytes go to the sink.
//
// Frames start at multiples of FRAME_SIZE from the file's start, and a frame is parsed only
// with FRAME_LOOKAHEAD bytes after it present (or at the end of the file), so every decision
// sees the same bytes however the caller split its writes.
#include "pack/lz_encoder.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <deque>
#include <vector>

#include "pack/filter_planner.h"
#include "pack/lz_block_coder.h"
#include "pack/lz_lazy_parser.h"
#include "pack/lz_optimal_parser.h"

using namespace lzpack;

namespace {

const uint32_t FRAME_SIZE = 65536;
// Covers the longest match from the last position of a frame plus the lazy steps.
const uint32_t FRAME_LOOKAHEAD = 1024;
// Two windows: one of history behind the parse position, one to fill before sliding.
const uint32_t BUFFER_SIZE = 2 * WINDOW_SIZE;
static_assert(BUFFER_SIZE - WINDOW_SIZE > FRAME_SIZE + FRAME_LOOKAHEAD, "a slide must free room");

struct LevelSetup {
  MatchFinderParams finder;
  bool optimal;
  LazyParams lazy;
  OptimalParams optimalParams;
};

LevelSetup setupOf(int level) {
  LevelSetup s = {};
  switch (level) {
    // Fast levels: hash rows, no small-match tables (their lookups cost more time than the
    // few 2- and 3-byte matches gain here).
    case 1:
      s.finder = {false, 16, 4, 4, 32, false, false};
      s.lazy = {0, 32, 8};
      break;
    case 2:
      s.finder = {false, 16, 8, 8, 64, false, false};
      s.lazy = {1, 64, 32};
      break;
    case 3:
      s.finder = {false, 17, 16, 16, 128, false, false};
      s.lazy = {2, 128, MAX_MATCH_LENGTH};
      break;
    // Thorough levels: binary trees and shortest-path parsing, where short matches pay.
    case 4:
      s.finder = {true, 18, 0, 24, 64, true, true};
      s.optimal = true;
      s.optimalParams = {1};
      break;
    default:
      s.finder = {true, 20, 0, 64, 192, true, true};
      s.optimal = true;
      s.optimalParams = {2};
      break;
  }
  return s;
}

}  // namespace

struct LzEncoder::Impl {
  explicit Impl(int level);

  void slideBuffer();
  void settleFilters(bool atFileEnd);
  void parseFrames(bool atFileEnd);
  void addTokensWithRecords(uint32_t from);
  void drain(const Sink& sink);
  uint64_t streamPosOf(uint32_t index) const { return bufferStart + index; }

  ZeroedArray<uint8_t> buffer;
  uint64_t bufferStart = 0;   // stream position of buffer[0]
  uint32_t dataEnd = 0;       // buffer index: end of the input so far
  uint32_t parsePos = 0;      // buffer index: first byte not yet parsed
  uint32_t settledEnd = 0;    // buffer index: bytes before it are final (filters decided)
  uint64_t fileStart = 0;     // stream position where the current file began
  uint64_t historyStart = 0;  // stream position before which no match may reach
  std::unique_ptr<LzParser> parser;
  BlockCoder coder;
  std::vector<LzToken> tokens;
  uint64_t packedBytes = 0;
  Progress progress;
  bool filters = true;
  filterpack::FilterPlanner planner;
  filterpack::FilterNumbers filterNumbers;
  std::vector<filterpack::FilterRange> newRanges;
  std::deque<filterpack::FilterRange> waitingRanges;  // decided, record not yet emitted
  std::vector<LzToken> withRecords;
};

LzEncoder::Impl::Impl(int level) : buffer(BUFFER_SIZE) {
  const LevelSetup setup = setupOf(level);
  if (setup.optimal) {
    parser.reset(new OptimalParser(setup.finder, setup.optimalParams));
  } else {
    parser.reset(new LazyParser(setup.finder, setup.lazy));
  }
}

void LzEncoder::Impl::slideBuffer() {
  assert(parsePos > WINDOW_SIZE);
  const uint32_t shift = parsePos - WINDOW_SIZE;
  std::memmove(buffer.data(), buffer.data() + shift, dataEnd - shift);
  bufferStart += shift;
  dataEnd -= shift;
  parsePos -= shift;
  settledEnd -= shift;
  parser->slide(shift);
}

// The parse may only see bytes whose filters are decided, as a filtered range is packed in
// its transformed form.
void LzEncoder::Impl::settleFilters(bool atFileEnd) {
  if (!filters) {
    settledEnd = dataEnd;
    return;
  }
  newRanges.clear();
  settledEnd += planner.settle(buffer.data() + settledEnd, dataEnd - settledEnd, atFileEnd, &newRanges);
  waitingRanges.insert(waitingRanges.end(), newRanges.begin(), newRanges.end());
}

// Tokens parsed from buffer index `from`, with a filter record before the token in which
// each waiting range starts (the record gives the range's start relative to that token).
void LzEncoder::Impl::addTokensWithRecords(uint32_t from) {
  if (waitingRanges.empty()) {
    coder.addTokens(tokens.data(), tokens.size());
    return;
  }
  withRecords.clear();
  uint64_t pos = streamPosOf(from) - fileStart;
  for (const LzToken& token : tokens) {
    while (!waitingRanges.empty() && waitingRanges.front().start < pos + token.length) {
      coder.addFilterRecord(filterNumbers.record(waitingRanges.front(), uint32_t(waitingRanges.front().start - pos)));
      withRecords.push_back(filterToken());
      waitingRanges.pop_front();
    }
    withRecords.push_back(token);
    pos += token.length;
  }
  coder.addTokens(withRecords.data(), withRecords.size());
}

void LzEncoder::Impl::parseFrames(bool atFileEnd) {
  for (;;) {
    const uint64_t parsed = streamPosOf(parsePos) - fileStart;
    const uint64_t frameEndPos = fileStart + (parsed / FRAME_SIZE + 1) * FRAME_SIZE;
    const uint64_t dataEndPos = streamPosOf(settledEnd);
    uint64_t limitPos = frameEndPos + FRAME_LOOKAHEAD;
    if (limitPos > dataEndPos) {
      if (!atFileEnd || parsePos >= dataEnd) return;
      limitPos = dataEndPos;
    }
    ParseWindow window;
    window.buffer = buffer.data();
    window.historyStart = historyStart > bufferStart ? uint32_t(historyStart - bufferStart) : 0;
    window.limit = uint32_t(limitPos - bufferStart);
    const uint32_t frameEnd = uint32_t(std::min(frameEndPos, limitPos) - bufferStart);
    RepState state = coder.repState();
    const uint32_t from = parsePos;
    parsePos = parser->parse(window, parsePos, frameEnd, &state, &tokens);
    addTokensWithRecords(from);
    tokens.clear();
    if (progress) progress(streamPosOf(parsePos) - fileStart, packedBytes + coder.output().bytes().size());
  }
}

void LzEncoder::Impl::drain(const Sink& sink) {
  const std::vector<uint8_t>& bytes = coder.output().bytes();
  if (bytes.empty()) return;
  sink(bytes.data(), bytes.size());
  packedBytes += bytes.size();
  coder.output().clearBytes();
}

LzEncoder::LzEncoder(int level) : level_(level) {
  if (level >= MIN_LEVEL && level <= MAX_LEVEL) impl_.reset(new Impl(level));
  if (impl_ != nullptr && (impl_->buffer.data() == nullptr || !impl_->parser->isReady())) impl_.reset();
}

LzEncoder::~LzEncoder() = default;

void LzEncoder::beginFile(bool solid) {
  Impl& s = *impl_;
  assert(s.parsePos == s.dataEnd);
  s.fileStart = s.streamPosOf(s.dataEnd);
  if (!solid) s.historyStart = s.fileStart;
  s.packedBytes = 0;
  s.coder.beginFile(solid);
  s.parser->beginFile(solid);
  s.settledEnd = s.dataEnd;
  s.planner.beginFile();
  if (!solid) s.filterNumbers.reset();
}

void LzEncoder::write(const uint8_t* data, size_t size, const Sink& sink) {
  Impl& s = *impl_;
  while (size > 0) {
    if (s.dataEnd == BUFFER_SIZE) s.slideBuffer();
    const size_t room = BUFFER_SIZE - s.dataEnd;
    const size_t piece = std::min(size, room);
    std::memcpy(s.buffer.data() + s.dataEnd, data, piece);
    s.dataEnd += uint32_t(piece);
    data += piece;
    size -= piece;
    s.settleFilters(false);
    s.parseFrames(false);
    s.drain(sink);
  }
}

void LzEncoder::finishFile(const Sink& sink) {
  Impl& s = *impl_;
  s.settleFilters(true);
  s.parseFrames(true);
  assert(s.waitingRanges.empty());
  s.coder.finishFile();
  s.drain(sink);
}

void LzEncoder::endBlock(const Sink& sink) {
  Impl& s = *impl_;
  // The bytes the planner still holds back are decided now, as at a file's end: the parse
  // can only reach the end of the block through decided bytes.
  s.settleFilters(true);
  s.parseFrames(true);
  s.coder.endBlockForOther();
  s.drain(sink);
}

void LzEncoder::skip(const uint8_t* data, size_t size) {
  Impl& s = *impl_;
  assert(s.parsePos == s.dataEnd);
  // Another coder's bytes get no filters, but headers among them still count: the planner
  // goes on after them.
  if (s.filters) s.planner.skip(data, uint32_t(size));
  while (size > 0) {
    if (s.dataEnd == BUFFER_SIZE) s.slideBuffer();
    const size_t piece = std::min(size, size_t(BUFFER_SIZE - s.dataEnd));
    std::memcpy(s.buffer.data() + s.dataEnd, data, piece);
    s.dataEnd += uint32_t(piece);
    s.parsePos = s.dataEnd;
    data += piece;
    size -= piece;
  }
  s.settledEnd = s.dataEnd;
}

void LzEncoder::setProgress(Progress progress) { impl_->progress = std::move(progress); }

void LzEncoder::setFilters(bool enabled) { impl_->filters = enabled; }

uint64_t LzEncoder::unpackedSize() const { return impl_->streamPosOf(impl_->dataEnd) - impl_->fileStart; }

uint64_t LzEncoder::packedSize() const { return impl_->packedBytes; }
