// Choosing LZ or the context model per chunk.
//
// In the automatic mode each chunk is tried with the context model for real (the model is
// saved first and restored when LZ wins) and compared with what a fast LZ pass over the
// chunk alone makes of it, scaled to the thorough levels' gain over that pass. The fast pass
// sees the chunk through the filters LZ would apply to it: a planner of its own follows the
// whole file as LZ's does, so audio, images and code whose header lies in an earlier chunk
// are filtered there too (the model, which sees the raw bytes, would otherwise win chunks
// that LZ packs smaller through its filter). The trial's bytes are kept when the model wins,
// so it costs one model pass plus the save.
//
// The stream follows the decoder's rules for switching: an LZ block ends with the
// end-of-block symbol and the new-tables bit before a block header; a context-model block
// ends with the escape symbol and code 0 before an LZ table set, or with code 2 at the end
// of the file's data. A file never ends inside a context-model block without code 2, so a
// solid file after it always starts with a table set or a block header; a header without a
// new model continues the model (and keeps the escape symbol) across blocks and files.
#include "pack/pack_encoder.h"

#include <algorithm>
#include <array>

#include "pack/filter_planner.h"
#include "pack/ppm_encoder.h"
#include "ppm/ppm_block_format.h"

namespace {

// The LZ estimate: a fast level over the chunk alone.
const int PROBE_LEVEL = 2;
// What the thorough levels make of the estimate's bytes, in 1/256. Measured on the
// benchmark corpus, level 5 over whole files against level 2 per chunk (both filtered),
// with the share the estimate's pass kept of the input: text 0.84 (kept 39%), source 0.82
// (23%), executables 0.86 (20%), image 0.64 (7%), audio 0.98 (55%). Data that LZ hardly
// shrinks gains little more at the thorough levels: from 40% kept on, the factor rises
// towards 1. Filtered audio lies above the curve, where the estimate favours LZ: the model
// then wins only audio it packs clearly smaller.
const uint32_t LZ_GAIN_PER_256 = 212;
const uint32_t POOR_FROM_PER_256 = 102;
const uint32_t POOR_RISE_PER_256 = 87;
const uint32_t LZ_GAIN_MAX_PER_256 = 256;

// The estimated size of a chunk at the thorough levels, from the fast pass's size.
uint64_t estimateLzBytes(uint64_t probeBytes, uint64_t size) {
  const uint64_t kept = std::min<uint64_t>(probeBytes * 256 / std::max<uint64_t>(size, 1), 256);
  uint64_t gain = LZ_GAIN_PER_256;
  if (kept > POOR_FROM_PER_256) gain += (kept - POOR_FROM_PER_256) * POOR_RISE_PER_256 / 256;
  return probeBytes * std::min<uint64_t>(gain, LZ_GAIN_MAX_PER_256) / 256;
}
// A trial saves the model first, which copies the memory the model uses; the model codes a
// few MB/s and the copy runs at several GB/s. A chunk is tried when the copy costs no more
// than about a fifth of the model's pass over it; smaller chunks (small files of a solid run
// once the model has grown) follow the choice before.
const size_t SAVED_BYTES_PER_TRIED_BYTE = 512;

}  // namespace

PpmChoice defaultPpmChoice(int level) {
  PpmChoice choice;
  if (level == 4) {
    choice.use = PpmChoice::AUTO;
    choice.order = 6;
    choice.memoryMiB = 24;
  } else if (level >= 5) {
    choice.use = PpmChoice::AUTO;
    choice.order = 8;
    choice.memoryMiB = 64;
  }
  return choice;
}

bool isValidPpmChoice(const PpmChoice& choice) {
  if (choice.use == PpmChoice::OFF) return true;
  return ppmOrderCodable(choice.order) && choice.memoryMiB >= 1 && choice.memoryMiB <= PPM_MAX_MEMORY_MIB;
}

PackEncoder::PackEncoder(int level, const PpmChoice& ppm) : ppm_(ppm), lz_(level) {
  valid_ = lz_.isValid() && isValidPpmChoice(ppm_);
  if (!valid_ || ppm_.use == PpmChoice::OFF) return;
  model_.reset(new PpmEncoder());
  if (ppm_.use == PpmChoice::AUTO) {
    probe_.reset(new LzEncoder(PROBE_LEVEL));
    probe_->setFilters(false);
    probeFilters_.reset(new filterpack::FilterPlanner());
    saved_.reset(new PpmEncoder::Saved());
    valid_ = probe_->isValid();
  }
}

PackEncoder::~PackEncoder() = default;

void PackEncoder::setFilters(bool enabled) {
  lz_.setFilters(enabled);
  filters_ = enabled;
}

void PackEncoder::beginFile(bool solid) {
  lz_.beginFile(solid);
  if (probeFilters_ != nullptr) probeFilters_->beginFile();
  if (model_ != nullptr && !solid) {
    model_->forgetModel();
    lastWasPpm_ = false;
  }
  inPpmBlock_ = false;
  chunk_.clear();
  unpacked_ = 0;
  packed_ = 0;
}

void PackEncoder::write(const uint8_t* data, size_t size, const Sink& sink) {
  const Sink counted = [this, &sink](const uint8_t* bytes, size_t count) {
    packed_ += count;
    sink(bytes, count);
  };
  unpacked_ += size;
  if (model_ == nullptr) {
    lz_.write(data, size, counted);
    return;
  }
  while (size > 0) {
    const size_t piece = std::min(size, CHUNK_SIZE - chunk_.size());
    chunk_.insert(chunk_.end(), data, data + piece);
    data += piece;
    size -= piece;
    if (chunk_.size() == CHUNK_SIZE) {
      codeChunk(chunk_.data(), chunk_.size(), counted);
      chunk_.clear();
    }
  }
}

void PackEncoder::finishFile(const Sink& sink) {
  const Sink counted = [this, &sink](const uint8_t* bytes, size_t count) {
    packed_ += count;
    sink(bytes, count);
  };
  if (!chunk_.empty()) codeChunk(chunk_.data(), chunk_.size(), counted);
  chunk_.clear();
  if (inPpmBlock_) {
    model_->endBlock(PPM_ESCAPE_END_OF_FILE);
    drainPpm(counted);
    inPpmBlock_ = false;
  }
  lz_.finishFile(counted);
}

void PackEncoder::drainPpm(const Sink& sink) {
  std::vector<uint8_t>& bytes = model_->output();
  if (!bytes.empty()) sink(bytes.data(), bytes.size());
  bytes.clear();
}

void PackEncoder::startPpmBlock(const uint8_t* data, size_t size) {
  const bool newModel = !model_->hasModel();
  int32_t escape = model_->escape();
  if (newModel) {
    // The escape symbol costs a second symbol where it stands for itself: take the rarest
    // byte of the chunk, and keep the one in force on a tie.
    std::array<uint64_t, 256> counts{};
    for (size_t i = 0; i < size; ++i) ++counts[data[i]];
    for (int32_t b = 0; b < 256; ++b) {
      if (counts[size_t(b)] < counts[size_t(escape)]) escape = b;
    }
  }
  model_->beginBlock(newModel, ppm_.order, ppm_.memoryMiB, escape);
}

// The fast LZ pass over the chunk alone, filtered as LZ would filter it. The chunk's end is
// decided as if the file ended there, as LZ's planner does where a model block follows.
uint64_t PackEncoder::probeLz(const uint8_t* data, size_t size) {
  const uint8_t* input = data;
  if (filters_) {
    probeInput_.assign(data, data + size);
    std::vector<filterpack::FilterRange> ranges;
    probeFilters_->settle(probeInput_.data(), uint32_t(size), true, &ranges);
    input = probeInput_.data();
  }
  uint64_t probeBytes = 0;
  probe_->beginFile(false);
  const Sink count = [&probeBytes](const uint8_t*, size_t n) { probeBytes += n; };
  probe_->write(input, size, count);
  probe_->finishFile(count);
  return probeBytes;
}

// A chunk that is not tried still moves the probe's planner on, past its bytes.
void PackEncoder::passProbeFilters(const uint8_t* data, size_t size) {
  if (filters_) probeFilters_->skip(data, uint32_t(size));
}

bool PackEncoder::tryPpm(const uint8_t* data, size_t size) {
  PpmEncoder::Saved& saved = *saved_;
  model_->save(&saved);
  if (!inPpmBlock_) startPpmBlock(data, size);
  model_->encode(data, size);
  const uint64_t ppmBytes = model_->output().size();
  if (ppmBytes < estimateLzBytes(probeLz(data, size), size)) return true;
  model_->restore(saved);
  return false;
}

void PackEncoder::codeChunk(const uint8_t* data, size_t size, const Sink& sink) {
  bool usePpm;
  if (ppm_.use == PpmChoice::ALWAYS) {
    if (!inPpmBlock_) startPpmBlock(data, size);
    model_->encode(data, size);
    usePpm = true;
  } else if (model_->savedBytes() <= size * SAVED_BYTES_PER_TRIED_BYTE) {
    usePpm = tryPpm(data, size);
  } else {
    passProbeFilters(data, size);
    usePpm = lastWasPpm_;
    if (usePpm) {
      if (!inPpmBlock_) startPpmBlock(data, size);
      model_->encode(data, size);
    }
  }
  lastWasPpm_ = usePpm;
  if (usePpm) {
    ++ppmChunks_;
    // The model's bytes (its header first) follow the end of the LZ block.
    if (!inPpmBlock_) lz_.endBlock(sink);
    inPpmBlock_ = true;
    drainPpm(sink);
    lz_.skip(data, size);
    return;
  }
  ++lzChunks_;
  if (inPpmBlock_) {
    model_->endBlock(PPM_ESCAPE_NEW_TABLES);
    drainPpm(sink);
    inPpmBlock_ = false;
  }
  lz_.write(data, size, sink);
}
