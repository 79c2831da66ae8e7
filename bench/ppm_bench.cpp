// The context model's decoding speed next to python3-ppmd's decoder (an independent
// implementation of the same model, variant H), at the same order and memory, measured in the
// same run on the text and source parts of the corpus of bench/make_corpus.sh; the packed
// sizes of both (same model, different range coders and framing), and the memory our
// decoder's model takes: the arena of (m + 1) MiB the block header asks for, allocated once
// per model, nothing per symbol.
//
// Ours: tul's encoder with every chunk in context-model blocks, decoded through the
// extractor's LZ decoder (CPU time of this process). The peer: its encoder makes its stream
// beforehand, then only its decoding is timed, by the peer's own process clock. Each figure
// is the best of --repeat runs; every run checks that both decode to the input.
//
// Usage: ppm_bench [--corpus DIR] [--repeat N]
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "pack/pack_encoder.h"
#include "unpack/lz_decoder.h"

namespace {

using namespace bench;

const char* const CORPUS_FILES[] = {"text.txt", "source.txt"};

struct Setting {
  int32_t order;
  uint32_t memoryMiB;
};
const Setting SETTINGS[] = {{4, 16}, {6, 24}, {8, 64}, {16, 128}};

struct Ours {
  uint64_t packed = 0;
  double seconds = 1e30;
  uint64_t arenaBytes = 0;
};

bool measureOurs(const Bytes& data, const Setting& setting, int repeat, Ours* ours) {
  PackEncoder encoder(5, {PpmChoice::ALWAYS, setting.order, setting.memoryMiB});
  Bytes packed;
  const PackEncoder::Sink sink = [&packed](const uint8_t* bytes, size_t size) {
    packed.insert(packed.end(), bytes, bytes + size);
  };
  encoder.beginFile(false);
  encoder.write(data.data(), data.size(), sink);
  encoder.finishFile(sink);
  ours->packed = packed.size();
  for (int run = 0; run < repeat; run++) {
    Bytes output;
    output.reserve(data.size());
    MemoryIo io = {&packed, 0, &output};
    LzDecoder decoder;
    decoder.create(io.packedIo());
    const double start = cpuSeconds(RUSAGE_SELF);
    decoder.decode(LzEncoder::UNPACK_VERSION, false, int64_t(data.size()));
    ours->seconds = std::min(ours->seconds, cpuSeconds(RUSAGE_SELF) - start);
    ours->arenaBytes = decoder.ppm.arena.size;
    decoder.release();
    if (output != data) {
      std::fprintf(stderr, "ours: decoded data differs from the input\n");
      return false;
    }
  }
  return true;
}

struct Peer {
  uint64_t packed = 0;
  double seconds = 0;
};

// The peer encodes once and decodes `repeat` times, checking each result; it prints the
// stream's size and the best decoding time.
bool measurePeer(const std::string& path, const Setting& setting, int repeat, Peer* peer) {
  const std::string script =
      "import io, sys, time\n"
      "import ppmd\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "order, memory, repeat = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])\n"
      "out = io.BytesIO()\n"
      "e = ppmd.Ppmd7Encoder(out, order, memory)\n"
      "e.encode(data)\n"
      "e.flush()\n"
      "packed = out.getvalue()\n"
      "best = 1e30\n"
      "for run in range(repeat):\n"
      "  start = time.process_time()\n"
      "  d = ppmd.Ppmd7Decoder(io.BytesIO(packed), order, memory)\n"
      "  result = d.decode(len(data))\n"
      "  best = min(best, time.process_time() - start)\n"
      "  if result != data: sys.exit(3)\n"
      "print(len(packed), best)\n";
  const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + path + "' " +
                              std::to_string(setting.order) + " " +
                              std::to_string(uint64_t(setting.memoryMiB) << 20) + " " + std::to_string(repeat);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  unsigned long long packed = 0;
  double seconds = 0;
  const bool parsed = std::fscanf(pipe, "%llu %lf", &packed, &seconds) == 2;
  const bool ended = pclose(pipe) == 0;
  peer->packed = packed;
  peer->seconds = seconds;
  return parsed && ended;
}


}  // namespace

int main(int argc, char** argv) {
  std::string corpus = "bench/corpus";
  int repeat = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--corpus") {
      corpus = argv[i + 1];
    } else if (option == "--repeat") {
      repeat = std::max(1, std::atoi(argv[i + 1]));
    } else {
      std::fprintf(stderr, "usage: %s [--corpus DIR] [--repeat N]\n", argv[0]);
      return 2;
    }
  }
  std::printf("| data       | order | MiB | bytes     | tul packed | ppmd packed | tul MB/s | ppmd MB/s | tul arena bytes (m+1 MiB) |\n");
  std::printf("|------------|-------|-----|-----------|------------|-------------|----------|-----------|---------------------------|\n");
  bool allFaster = true;
  for (const char* name : CORPUS_FILES) {
    const std::string path = corpus + "/" + name;
    Bytes data;
    if (!readFile(path, &data)) {
      std::fprintf(stderr, "%s is missing: run bench/make_corpus.sh first\n", path.c_str());
      return 2;
    }
    for (const Setting& setting : SETTINGS) {
      Ours ours;
      Peer peer;
      if (!measureOurs(data, setting, repeat, &ours)) return 1;
      if (!measurePeer(path, setting, repeat, &peer)) {
        std::fprintf(stderr, "python3-ppmd could not be run, or its output did not round-trip\n");
        return 1;
      }
      const double ourSpeed = megabytesPerSecond(data.size(), ours.seconds);
      const double peerSpeed = megabytesPerSecond(data.size(), peer.seconds);
      allFaster = allFaster && ourSpeed >= peerSpeed;
      std::printf("| %-10s | %5d | %3u | %9zu | %10llu | %11llu | %8.2f | %9.2f | %25llu |\n", name, setting.order,
                  setting.memoryMiB, data.size(), static_cast<unsigned long long>(ours.packed),
                  static_cast<unsigned long long>(peer.packed), ourSpeed, peerSpeed,
                  static_cast<unsigned long long>(ours.arenaBytes));
      std::fflush(stdout);
    }
  }
  std::printf("\nGoal: decoding at least as fast as python3-ppmd's decoder at every setting: %s\n",
              allFaster ? "met" : "missed");
  return 0;
}
