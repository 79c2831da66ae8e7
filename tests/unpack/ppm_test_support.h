// Test helpers for the context model: our format's range encoder (the mirror of the
// decoder), a coder that drives our own model to choose the intervals of given bytes (a
// test-only encoder, so block streams can be built by hand), a writer of whole PPM blocks,
// and the adapter that runs our model over the range coder of an independent codec of the
// same model, with that codec called through the system's python3.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ppm/ppm_coding.h"
#include "unpack/ppm_model.h"

namespace ppmtest {

// One decoded interval: [low, high) of total, or of the binary total.
struct Interval {
  uint32_t low;
  uint32_t high;
  uint32_t total;
  bool binary;
};

// Our format's carry-less range encoder.
class FormatRangeEncoder {
 public:
  void encode(const Interval& i) {
    range = i.binary ? range >> PPM_BINARY_TOTAL_BITS : range / i.total;
    low += range * i.low;
    range *= i.high - i.low;
    for (;;) {
      if ((low ^ (low + range)) >= PpmRangeDecoder::TOP) {
        if (range >= PpmRangeDecoder::BOTTOM) break;
        range = (0u - low) & (PpmRangeDecoder::BOTTOM - 1);
      }
      bytes.push_back(uint8_t(low >> 24));
      range <<= 8;
      low <<= 8;
    }
  }
  // The four bytes the decoder holds beyond the last interval.
  void flush() {
    for (int i = 0; i < 4; ++i, low <<= 8) bytes.push_back(uint8_t(low >> 24));
  }
  std::vector<uint8_t> bytes;
  uint32_t low = 0;
  uint32_t range = 0xFFFFFFFF;
};

// A "coder" for ppmCodeSymbol that answers every threshold with the count that selects
// `target` (or the escape when the context lacks it) and records the chosen intervals.
struct SteeringCoder {
  PpmModel* model = nullptr;
  std::vector<Interval>* out = nullptr;
  uint32_t target = 0;
  bool masked = false;  // an escape happened for this symbol: masked states do not count
  bool escaping = false;
  uint32_t total = 0;
  bool broken = false;

  void begin(uint32_t symbol) {
    target = symbol;
    masked = false;
  }
  uint32_t threshold(uint32_t t) {
    total = t;
    const PpmRecords r = model->records();
    const uint32_t c = model->minContext;
    uint32_t s = r.stats(c);
    uint32_t below = 0;
    for (uint32_t i = 0; i < r.numStats(c); ++i, s += PPM_STATE_SIZE) {
      if (masked && model->charMask[r.symbol(s)] == model->escCount) continue;
      if (r.symbol(s) == target) {
        escaping = false;
        return below;
      }
      below += r.freq(s);
    }
    escaping = true;
    return below;
  }
  void decode(uint32_t low, uint32_t high) {
    out->push_back({low, high, total, false});
    if (escaping) masked = true;
  }
  bool decodeBinary(uint32_t probability) {
    const PpmRecords r = model->records();
    const bool found = r.symbol(PpmRecords::oneState(model->minContext)) == target;
    out->push_back({found ? 0 : probability, found ? probability : PPM_BINARY_TOTAL, PPM_BINARY_TOTAL, true});
    if (!found) masked = true;
    return found;
  }
  void normalize() {}
};

// Writes PPM blocks: header bytes by hand, then bytes coded with a model that evolves
// exactly as the decoder's, so later blocks and files can continue it.
class PpmBlockWriter {
 public:
  PpmBlockWriter() { model_.init(nullptr); }
  ~PpmBlockWriter() { model_.release(); }
  PpmBlockWriter(const PpmBlockWriter&) = delete;
  PpmBlockWriter& operator=(const PpmBlockWriter&) = delete;

  // Raw header bytes; a new model (flags 0x20) starts the writer's model too.
  void header(const std::vector<uint8_t>& headerBytes, int32_t order = 0) {
    out.insert(out.end(), headerBytes.begin(), headerBytes.end());
    if ((headerBytes[0] & 0x20) != 0) model_.start(order, (uint32_t(headerBytes[1]) + 1) << 20);
    encoder_ = FormatRangeEncoder();
  }
  void symbols(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) symbol(b);
  }
  void text(const std::string& bytes) { symbols(std::vector<uint8_t>(bytes.begin(), bytes.end())); }
  void symbol(uint8_t b) {
    std::vector<Interval> intervals;
    SteeringCoder steer;
    steer.model = &model_;
    steer.out = &intervals;
    steer.begin(b);
    ASSERT_EQ(ppmCodeSymbol(&model_, &steer), int32_t(b));
    for (const Interval& i : intervals) encoder_.encode(i);
  }
  // Codes a count equal to the total of the context the next symbol is decoded in (one with
  // several symbols), which the decoder must refuse; then ends the block.
  void corruptCount() {
    const PpmRecords r = model_.records();
    ASSERT_NE(r.numStats(model_.minContext), 1u) << "the next context must not be binary";
    const uint32_t total = r.sum(model_.minContext);
    encoder_.encode({total, total + 1, total, false});
    finish();
  }
  // The model the decoder keeps after corrupt data.
  void startRecoveryModel() { model_.start(2, 1u << 20); }
  const PpmModel& model() const { return model_; }
  // Ends the block: the coded bytes with the encoder's final bytes.
  void finish() {
    encoder_.flush();
    out.insert(out.end(), encoder_.bytes.begin(), encoder_.bytes.end());
    encoder_ = FormatRangeEncoder();
  }
  std::vector<uint8_t> out;

 private:
  PpmModel model_;
  FormatRangeEncoder encoder_;
};

// The range decoder of the independent codec, so our model can decode its streams. Its rules
// differ from ours: five start bytes (the first always 0), the code kept relative to the
// interval's low end, no carry-less cut, and a binary split of the width itself.
struct OracleCoder {
  const std::vector<uint8_t>* bytes = nullptr;
  size_t position = 0;
  uint32_t code = 0;
  uint32_t range = 0xFFFFFFFF;
  bool broken = false;

  explicit OracleCoder(const std::vector<uint8_t>* data) : bytes(data) {
    for (int i = 0; i < 5; ++i) code = (code << 8) | next();
  }
  uint8_t next() { return position < bytes->size() ? (*bytes)[position++] : 0; }
  uint32_t threshold(uint32_t total) { return code / (range /= total); }
  void decode(uint32_t low, uint32_t high) {
    code -= low * range;
    range *= high - low;
  }
  bool decodeBinary(uint32_t probability) {
    const uint32_t bound = (range >> PPM_BINARY_TOTAL_BITS) * probability;
    if (code < bound) {
      range = bound;
      return true;
    }
    code -= bound;
    range -= bound;
    return false;
  }
  void normalize() {
    while (range < (1u << 24)) {
      code = (code << 8) | next();
      range <<= 8;
    }
  }
};

// Encodes each input with the independent codec (order, memory in bytes); false when the
// system has no python3 with that codec.
struct OracleCase {
  int32_t order;
  uint32_t memory;
  std::vector<uint8_t> input;
  std::vector<uint8_t> encoded;
};

inline bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

inline bool readFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bytes->clear();
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
  fclose(f);
  return true;
}

inline bool encodeWithOracle(std::vector<OracleCase>* cases) {
  std::error_code error;
  const std::string dir = (std::filesystem::temp_directory_path(error) /
                           ("ppm_oracle_" + std::to_string(unsigned(time(nullptr))) + "_" + std::to_string(rand())))
                              .string();
  if (error || !std::filesystem::create_directories(dir, error)) return false;
  std::string manifest;
  for (size_t i = 0; i < cases->size(); ++i) {
    const std::string in = dir + "/in" + std::to_string(i);
    if (!writeFile(in, (*cases)[i].input)) return false;
    manifest += std::to_string((*cases)[i].order) + " " + std::to_string((*cases)[i].memory) + " " + in + " " +
                dir + "/out" + std::to_string(i) + "\n";
  }
  if (!writeFile(dir + "/manifest", std::vector<uint8_t>(manifest.begin(), manifest.end()))) return false;
  // Exit code 77 when the codec is missing.
  const std::string script =
      "import sys, io\n"
      "try:\n"
      "  import ppmd\n"
      "except ImportError:\n"
      "  sys.exit(77)\n"
      "for line in open(sys.argv[1]):\n"
      "  order, memory, src, dst = line.split()\n"
      "  out = io.BytesIO()\n"
      "  e = ppmd.Ppmd7Encoder(out, int(order), int(memory))\n"
      "  e.encode(open(src, \"rb\").read())\n"
      "  e.flush()\n"
      "  open(dst, \"wb\").write(out.getvalue())\n";
  const std::string command = "/usr/bin/python3 -c '" + script + "' " + dir + "/manifest 2>/dev/null";
  bool ok = system(command.c_str()) == 0;
  for (size_t i = 0; ok && i < cases->size(); ++i) ok = readFile(dir + "/out" + std::to_string(i), &(*cases)[i].encoded);
  std::filesystem::remove_all(dir, error);
  return ok;
}

}  // namespace ppmtest
