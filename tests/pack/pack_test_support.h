// Helpers for the compressor tests: test data of several kinds and PCM audio in a WAV file,
// packing files through LzEncoder, and unpacking them again through the LZ decoder with an
// in-memory stream.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pack/lz_encoder.h"
#include "unpack/lz_decoder.h"

namespace packtest {

using Bytes = std::vector<uint8_t>;

enum class DataKind { Text, Random, Runs, Records, Mixed };

inline const char* kindName(DataKind kind) {
  switch (kind) {
    case DataKind::Text: return "Text";
    case DataKind::Random: return "Random";
    case DataKind::Runs: return "Runs";
    case DataKind::Records: return "Records";
    case DataKind::Mixed: return "Mixed";
  }
  return "?";
}

// Words joined into sentences with a skewed choice, so the text repeats like prose does.
inline Bytes makeText(size_t size, uint32_t seed) {
  static const char* const words[] = {
      "the", "of", "and", "to", "in", "a", "is", "that", "for", "it", "as", "was", "with", "be",
      "by", "on", "not", "he", "this", "are", "or", "his", "from", "at", "which", "but", "have",
      "an", "had", "they", "you", "were", "their", "one", "all", "we", "can", "her", "has",
      "there", "been", "if", "more", "when", "will", "would", "who", "so", "no", "window",
      "archive", "decoder", "distance", "compression", "literal", "Huffman", "table", "symbol"};
  const size_t wordCount = sizeof(words) / sizeof(words[0]);
  std::mt19937 random(seed);
  Bytes out;
  out.reserve(size + 16);
  while (out.size() < size) {
    const size_t pick = std::min<size_t>(random() % wordCount, random() % wordCount);
    const char* word = words[pick];
    out.insert(out.end(), word, word + std::strlen(word));
    const uint32_t r = random() % 16;
    out.push_back(r == 0 ? '.' : r == 1 ? ',' : ' ');
    if (r == 0) out.push_back(random() % 4 == 0 ? '\n' : ' ');
  }
  out.resize(size);
  return out;
}

inline Bytes makeRandom(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (uint8_t& b : out) b = uint8_t(random());
  return out;
}

// Runs of one byte, 1 to 600 long, often zero: long matches at distance 1 and beyond 259.
inline Bytes makeRuns(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out;
  while (out.size() < size) {
    const uint8_t value = random() % 3 == 0 ? 0 : uint8_t(random());
    const size_t length = 1 + random() % (random() % 8 == 0 ? 600 : 20);
    out.insert(out.end(), length, value);
  }
  out.resize(size);
  return out;
}

// Fixed-size records with counters, flags and repeated fields, like tables in executables:
// distances that are multiples of the record size, so their low bits repeat.
inline Bytes makeRecords(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out;
  uint32_t counter = random() % 1000;
  while (out.size() < size) {
    uint8_t record[32] = {};
    counter += 1 + random() % 3;
    std::memcpy(record, &counter, 4);
    record[4] = uint8_t(random() % 4);
    record[8] = 0x40;
    record[9] = uint8_t(counter >> 3);
    for (int i = 12; i < 32; i++) record[i] = random() % 5 == 0 ? uint8_t(random()) : uint8_t(i * 7);
    out.insert(out.end(), record, record + 32);
  }
  out.resize(size);
  return out;
}

inline Bytes makeData(DataKind kind, size_t size, uint32_t seed) {
  switch (kind) {
    case DataKind::Text: return makeText(size, seed);
    case DataKind::Random: return makeRandom(size, seed);
    case DataKind::Runs: return makeRuns(size, seed);
    case DataKind::Records: return makeRecords(size, seed);
    case DataKind::Mixed: {
      Bytes out;
      for (uint32_t part = 0; out.size() < size; part++) {
        const Bytes piece = makeData(DataKind(part % 4), std::min<size_t>(size - out.size(), 20000), seed + part);
        out.insert(out.end(), piece.begin(), piece.end());
      }
      return out;
    }
  }
  return {};
}

// 16-bit mono PCM samples of noise through a resonance, whose loudness swells and fades, as
// in sound effects: the audio filter's predictor flattens them, a byte delta much less.
inline Bytes makeResonantPcm(size_t samples, uint32_t seed) {
  const double POLE_RADIUS = 0.99;  // how long the resonance rings
  const double POLE_ANGLE = 0.45;   // its pitch, in radians per sample
  const double NOISE = 20;          // the input noise's standard deviation at full loudness
  const double QUIETEST = 0.2;      // the loudness envelope's floor
  const double SWELL = 0.0003;      // radians per sample of the envelope
  // The sum of four uniform values from -0.5 to 0.5 has a standard deviation of 1/sqrt(3).
  const double UNIFORM_SUM_TO_NORMAL = std::sqrt(3.0);
  std::mt19937 random(seed);
  Bytes out;
  double x1 = 0, x2 = 0;
  for (size_t i = 0; i < samples; ++i) {
    const double loudness = QUIETEST + (1 - QUIETEST) * std::pow(0.5 + 0.5 * std::sin(double(i) * SWELL), 4);
    double noise = 0;
    for (int k = 0; k < 4; ++k) noise += double(random()) / double(std::mt19937::max()) - 0.5;
    noise *= UNIFORM_SUM_TO_NORMAL * NOISE * loudness;
    const double x = 2 * POLE_RADIUS * std::cos(POLE_ANGLE) * x1 - POLE_RADIUS * POLE_RADIUS * x2 + noise;
    x2 = x1;
    x1 = x;
    const int16_t sample = int16_t(std::max(-32768.0, std::min(32767.0, std::round(x))));
    out.push_back(uint8_t(sample));
    out.push_back(uint8_t(uint16_t(sample) >> 8));
  }
  return out;
}

inline void appendLe(Bytes* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(uint8_t(value >> (8 * i)));
}

// A WAV file of 16-bit mono samples: RIFF header, "fmt " (PCM at 11025 Hz) and "data".
inline Bytes makeMonoWave(const Bytes& samples) {
  const uint32_t rate = 11025;
  Bytes out = {'R', 'I', 'F', 'F'};
  appendLe(&out, uint32_t(36 + samples.size()), 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  appendLe(&out, 16, 4);        // fmt chunk length
  appendLe(&out, 1, 2);         // PCM
  appendLe(&out, 1, 2);         // channels
  appendLe(&out, rate, 4);      // samples per second
  appendLe(&out, rate * 2, 4);  // bytes per second
  appendLe(&out, 2, 2);         // bytes per sample frame
  appendLe(&out, 16, 2);        // bits per sample
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  appendLe(&out, uint32_t(samples.size()), 4);
  out.insert(out.end(), samples.begin(), samples.end());
  return out;
}

// Packs one file with an encoder, writing the data in pieces of the given sizes (cycled;
// empty: all at once).
template <class Encoder>
Bytes packFile(Encoder* encoder, const Bytes& data, bool solid, const std::vector<size_t>& pieces = {}) {
  Bytes packed;
  const LzEncoder::Sink sink = [&packed](const uint8_t* bytes, size_t size) {
    packed.insert(packed.end(), bytes, bytes + size);
  };
  encoder->beginFile(solid);
  size_t at = 0;
  for (size_t k = 0; at < data.size(); k++) {
    const size_t piece = pieces.empty() ? data.size() : pieces[k % pieces.size()];
    const size_t n = std::min(piece, data.size() - at);
    encoder->write(data.data() + at, n, sink);
    at += n;
  }
  encoder->finishFile(sink);
  return packed;
}

inline Bytes pack(int level, const Bytes& data, const std::vector<size_t>& pieces = {}) {
  LzEncoder encoder(level);
  return packFile(&encoder, data, false, pieces);
}

// Serves packed bytes to the decoder and collects what it writes.
struct MemoryIo {
  const Bytes* input = nullptr;
  size_t position = 0;
  Bytes output;

  static int32_t read(void* opaque, uint8_t* buffer, int32_t count) {
    MemoryIo* const io = static_cast<MemoryIo*>(opaque);
    const size_t n = std::min(size_t(count), io->input->size() - io->position);
    if (n > 0) std::memcpy(buffer, io->input->data() + io->position, n);
    io->position += n;
    return int32_t(n);
  }
  static bool write(void* opaque, const uint8_t* data, int32_t count) {
    MemoryIo* const io = static_cast<MemoryIo*>(opaque);
    io->output.insert(io->output.end(), data, data + count);
    return true;
  }
  PackedIo packedIo() {
    PackedIo result;
    result.stream = this;
    result.readPacked = read;
    result.writeUnpacked = write;
    return result;
  }
};

// One decoder for a run of files, as the extraction keeps one for a whole archive.
class Unpacker {
 public:
  Unpacker() { decoder_.create(io_.packedIo()); }
  ~Unpacker() { decoder_.release(); }
  Unpacker(const Unpacker&) = delete;
  Unpacker& operator=(const Unpacker&) = delete;

  // Decodes one file of `size` bytes from its packed data.
  Bytes unpackFile(const Bytes& packed, size_t size, bool solid) {
    io_.input = &packed;
    io_.position = 0;
    io_.output.clear();
    decoder_.decode(LzEncoder::UNPACK_VERSION, solid, int64_t(size));
    lastReject_ = decoder_.reject;
    return io_.output;
  }
  LzReject lastReject() const { return lastReject_; }
  LzDecoder& decoder() { return decoder_; }
  // Packed bytes the decoder asked for and got.
  size_t consumed() const { return io_.position; }

 private:
  MemoryIo io_;
  LzDecoder decoder_;
  LzReject lastReject_ = LZ_REJECT_NONE;
};

inline Bytes unpack(const Bytes& packed, size_t size) {
  Unpacker unpacker;
  return unpacker.unpackFile(packed, size, false);
}

// Index of the first differing byte, or -1; for readable failures on large buffers.
inline long firstDifference(const Bytes& a, const Bytes& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; i++) {
    if (a[i] != b[i]) return long(i);
  }
  return a.size() == b.size() ? -1 : long(n);
}

}  // namespace packtest
