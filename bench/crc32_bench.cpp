// CRC-32 throughput next to zlib's crc32 in the same run, from short records to buffers the
// size an extraction reads at a time: crcUpdate as called (carry-less multiplication where
// the processor has it) and its table path alone. Every iteration checks its value against the bitwise
// rule computed once per buffer.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/crc32.h"

namespace {

// Short records (headers), the decoder's window-sized pieces and whole read buffers.
const size_t SIZES[] = {64, 128, 256, 4096, 65536, 1 << 20};
// Buffers start this far past a 16-byte boundary: callers' buffers need not be aligned.
const size_t MISALIGNMENT = 3;

const std::vector<uint8_t>& testData() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> bytes((1 << 20) + MISALIGNMENT);
    uint32_t seed = 12345;
    for (uint8_t& b : bytes) {
      seed = seed * 1103515245 + 12345;
      b = uint8_t(seed >> 16);
    }
    return bytes;
  }();
  return data;
}

// The register rule one bit at a time: the value every implementation must give.
uint32_t bitwiseCrc(const uint8_t* data, size_t length) {
  uint32_t crc = CRC32_START;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320u : 0);
  }
  return ~crc;
}

typedef uint32_t (*CrcFunction)(const uint8_t* data, size_t length);

uint32_t crcOurs(const uint8_t* data, size_t length) { return ~crcUpdate(CRC32_START, data, length); }

uint32_t crcTables(const uint8_t* data, size_t length) {
  return ~crcUpdatePortable(CRC32_START, data, length);
}

uint32_t crcZlib(const uint8_t* data, size_t length) {
  return uint32_t(crc32(0, data, uInt(length)));
}

void runCrc(benchmark::State& state, CrcFunction function, size_t size) {
  const uint8_t* const data = testData().data() + MISALIGNMENT;
  const uint32_t expected = bitwiseCrc(data, size);
  for (auto _ : state) {
    const uint32_t crc = function(data, size);
    benchmark::DoNotOptimize(crc);
    if (crc != expected) state.SkipWithError("wrong CRC");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

const int REPETITIONS = 3;
const double MIN_SECONDS = 0.2;

double fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

void registerBenchmarks() {
  struct Peer {
    const char* name;
    CrcFunction function;
  };
  const Peer peers[] = {{"ours", crcOurs}, {"ours, tables only", crcTables}, {"zlib", crcZlib}};
  for (const size_t size : SIZES) {
    for (const Peer& peer : peers) {
      const std::string name = "Crc32/" + std::to_string(size) + "/" + peer.name;
      benchmark::RegisterBenchmark(name.c_str(), runCrc, peer.function, size)
          ->Repetitions(REPETITIONS)
          ->MinTime(MIN_SECONDS)
          ->ReportAggregatesOnly(true)
          ->ComputeStatistics("min", fastest);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  printf("peer: zlib %s\n", zlibVersion());
  registerBenchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
