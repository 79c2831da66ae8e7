// What the benchmarks that decode through the extractor's decoder share: CPU time, whole-file
// reads, and an in-memory stream between packed bytes and the decoder's output.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pack/pack_encoder.h"
#include "unpack/packed_io.h"

namespace bench {

using Bytes = std::vector<uint8_t>;

// User and system time of this process (RUSAGE_SELF) or of its ended children.
inline double cpuSeconds(int who) {
  rusage usage;
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec) +
         (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e6;
}

// Packs data as one file through the encoder, handing it over in 1 MiB pieces as tul does.
inline Bytes packWhole(PackEncoder* encoder, const Bytes& data) {
  const size_t piece = size_t(1) << 20;
  Bytes packed;
  const LzEncoder::Sink sink = [&packed](const uint8_t* bytes, size_t size) {
    packed.insert(packed.end(), bytes, bytes + size);
  };
  encoder->beginFile(false);
  for (size_t at = 0; at < data.size(); at += piece) {
    encoder->write(data.data() + at, std::min(piece, data.size() - at), sink);
  }
  encoder->finishFile(sink);
  return packed;
}

inline bool readFile(const std::string& path, Bytes* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Serves packed bytes to the decoder and collects what it writes.
struct MemoryIo {
  const Bytes* input;
  size_t position;
  Bytes* output;
  static int32_t read(void* opaque, uint8_t* buffer, int32_t count) {
    MemoryIo* const io = static_cast<MemoryIo*>(opaque);
    const size_t n = std::min(size_t(count), io->input->size() - io->position);
    std::memcpy(buffer, io->input->data() + io->position, n);
    io->position += n;
    return int32_t(n);
  }
  static bool write(void* opaque, const uint8_t* data, int32_t count) {
    MemoryIo* const io = static_cast<MemoryIo*>(opaque);
    io->output->insert(io->output->end(), data, data + count);
    return true;
  }
  PackedIo packedIo() { return {this, read, write}; }
};

inline double megabytesPerSecond(uint64_t bytes, double seconds) {
  return seconds > 0 ? double(bytes) / 1e6 / seconds : 0;
}

}  // namespace bench
