// The compressor of tul: the LZ encoder and the context model side by side in one stream.
// Input is cut into chunks at fixed positions from each file's start; each chunk goes into
// an LZ block or a context-model block, whichever is smaller. Same usage as LzEncoder
// (beginFile, write, finishFile per file; solid runs continue the state of the file before,
// the context model included). The output depends only on the settings and the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pack/lz_encoder.h"
#include "pack/ppm_encoder.h"

namespace filterpack {
class FilterPlanner;
}

// When the context model is used, with which order and memory.
struct PpmChoice {
  enum Use { OFF, AUTO, ALWAYS };
  Use use = OFF;
  int32_t order = 0;  // 2 to 16, or 19, 22, ... 64
  uint32_t memoryMiB = 0;  // 1 to 256: the decoder needs this much memory (+ 1 MiB of LZ window)
};

// The context model settings of a level: off at the faster levels, chosen per chunk at the
// thorough ones.
PpmChoice defaultPpmChoice(int level);
// Whether a header can carry these (order and memory in range, order codable).
bool isValidPpmChoice(const PpmChoice& choice);

class PackEncoder {
 public:
  using Sink = LzEncoder::Sink;
  // Context-model decisions are made per chunk of this many input bytes.
  static const size_t CHUNK_SIZE = size_t(1) << 20;

  PackEncoder(int level, const PpmChoice& ppm);
  ~PackEncoder();
  PackEncoder(const PackEncoder&) = delete;
  PackEncoder& operator=(const PackEncoder&) = delete;

  // False for a level outside LzEncoder's or an invalid context-model choice.
  bool isValid() const { return valid_; }

  // Filters for the LZ blocks (on unless turned off before the first file).
  void setFilters(bool enabled);

  void beginFile(bool solid);
  void write(const uint8_t* data, size_t size, const Sink& sink);
  void finishFile(const Sink& sink);

  uint64_t unpackedSize() const { return unpacked_; }
  uint64_t packedSize() const { return packed_; }
  // Chunks coded each way since the encoder was made.
  uint64_t lzChunks() const { return lzChunks_; }
  uint64_t ppmChunks() const { return ppmChunks_; }

 private:
  void codeChunk(const uint8_t* data, size_t size, const Sink& sink);
  bool tryPpm(const uint8_t* data, size_t size);
  uint64_t probeLz(const uint8_t* data, size_t size);
  void passProbeFilters(const uint8_t* data, size_t size);
  void startPpmBlock(const uint8_t* data, size_t size);
  void drainPpm(const Sink& sink);

  PpmChoice ppm_;
  bool valid_ = false;
  LzEncoder lz_;
  std::unique_ptr<LzEncoder> probe_;  // AUTO: estimates what LZ makes of a chunk
  std::unique_ptr<filterpack::FilterPlanner> probeFilters_;  // AUTO: LZ's filters, for probe_
  std::vector<uint8_t> probeInput_;  // a chunk as probe_ packs it: filtered
  bool filters_ = true;
  std::unique_ptr<PpmEncoder> model_;
  std::unique_ptr<PpmEncoder::Saved> saved_;  // AUTO: the model before a trial
  std::vector<uint8_t> chunk_;
  bool inPpmBlock_ = false;  // the decoder is inside a context-model block
  bool lastWasPpm_ = false;  // the choice for the last chunk, for chunks not worth a trial
  uint64_t unpacked_ = 0;
  uint64_t packed_ = 0;
  uint64_t lzChunks_ = 0;
  uint64_t ppmChunks_ = 0;
};
