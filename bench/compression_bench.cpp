// The compressor of tul at levels 1, 3 and 5 (and, with --no-filters, at the best level
// without its filters) next to gzip -9, bzip2 -9, zstd -19, xz -9 and xz with its x86
// filter, all measured
// in the same run over the corpus of bench/make_corpus.sh: packed size, and compression and
// decompression speed in MB/s of input (10^6 bytes per second of CPU time, single-threaded).
// Each level packs as tul a does, with the context model where the level uses it; "tul -5 lz"
// is the best level with LZ alone, to show what the model changes. Our decompression goes
// through the extractor's LZ decoder. Every run checks its result:
// our packed data must decode to the input, and every peer's output must decompress to it.
//
// CPU time (user + system) rather than wall time, because the machines this runs on are
// shared: for us the process's own, for the peers that of the child processes (one shell and
// the tool per run). Each measurement is the best of --repeat runs.
//
// Usage: compression_bench [--corpus DIR] [--levels 1,3,5] [--repeat N] [--only NAME] [--no-filters 1]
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
#include "pack/lz_encoder.h"
#include "pack/pack_encoder.h"
#include "unpack/lz_decoder.h"

namespace {

using namespace bench;

const char* const CORPUS_FILES[] = {"exe.bin", "text.txt", "source.txt", "image.ppm", "audio.wav"};

struct Peer {
  const char* name;
  const char* packCommand;    // reads stdin, writes stdout
  const char* unpackCommand;
};

const Peer PEERS[] = {
    {"gzip -9", "gzip -9 -c", "gzip -d -c"},
    {"bzip2 -9", "bzip2 -9 -c", "bzip2 -d -c"},
    {"zstd -19", "zstd -19 -T1 -q -c", "zstd -d -q -c"},
    {"xz -9", "xz -9 -T1 -c", "xz -d -c"},
    {"xz --x86 -9", "xz --x86 --lzma2=preset=9 -T1 -c", "xz -d -c"},
};

struct Result {
  std::string tool;
  uint64_t size = 0;
  uint64_t packed = 0;
  double packSeconds = 0;
  double unpackSeconds = 0;
};


// Level 0 in the benchmark's list stands for the best level with LZ alone.
const int BEST_LZ_ONLY = 0;

Bytes packOurs(int level, bool filters, const Bytes& data) {
  const bool lzOnly = level == BEST_LZ_ONLY;
  PackEncoder encoder(lzOnly ? LzEncoder::MAX_LEVEL : level, lzOnly ? PpmChoice() : defaultPpmChoice(level));
  encoder.setFilters(filters);
  return packWhole(&encoder, data);
}


Bytes unpackOurs(const Bytes& packed, size_t size) {
  Bytes output;
  output.reserve(size);
  MemoryIo io = {&packed, 0, &output};
  LzDecoder decoder;
  decoder.create(io.packedIo());
  decoder.decode(LzEncoder::UNPACK_VERSION, false, int64_t(size));
  decoder.release();
  return output;
}

bool measureOurs(int level, bool filters, const Bytes& data, int repeat, Result* result) {
  result->tool = (level == BEST_LZ_ONLY ? "tul -5 lz" : "tul -" + std::to_string(level)) + (filters ? "" : " nf");
  result->size = data.size();
  result->packSeconds = result->unpackSeconds = 1e30;
  for (int run = 0; run < repeat; run++) {
    double start = cpuSeconds(RUSAGE_SELF);
    const Bytes packed = packOurs(level, filters, data);
    result->packSeconds = std::min(result->packSeconds, cpuSeconds(RUSAGE_SELF) - start);
    result->packed = packed.size();
    start = cpuSeconds(RUSAGE_SELF);
    const Bytes unpacked = unpackOurs(packed, data.size());
    result->unpackSeconds = std::min(result->unpackSeconds, cpuSeconds(RUSAGE_SELF) - start);
    if (unpacked != data) {
      std::fprintf(stderr, "%s: decoded data differs from the input\n", result->tool.c_str());
      return false;
    }
  }
  return true;
}

bool runTimed(const std::string& command, double* seconds) {
  const double start = cpuSeconds(RUSAGE_CHILDREN);
  const int status = std::system(command.c_str());
  *seconds = cpuSeconds(RUSAGE_CHILDREN) - start;
  return status == 0;
}

bool measurePeer(const Peer& peer, const std::string& inputPath, const Bytes& data,
                 const std::string& scratch, int repeat, Result* result) {
  result->tool = peer.name;
  result->size = data.size();
  result->packSeconds = result->unpackSeconds = 1e30;
  const std::string packedPath = scratch + "/packed";
  const std::string unpackedPath = scratch + "/unpacked";
  for (int run = 0; run < repeat; run++) {
    double seconds = 0;
    if (!runTimed(std::string(peer.packCommand) + " < '" + inputPath + "' > '" + packedPath + "'", &seconds)) {
      return false;
    }
    result->packSeconds = std::min(result->packSeconds, seconds);
    if (!runTimed(std::string(peer.unpackCommand) + " < '" + packedPath + "' > '" + unpackedPath + "'", &seconds)) {
      return false;
    }
    result->unpackSeconds = std::min(result->unpackSeconds, seconds);
    Bytes packed;
    Bytes unpacked;
    if (!readFile(packedPath, &packed) || !readFile(unpackedPath, &unpacked) || unpacked != data) {
      std::fprintf(stderr, "%s: output does not round-trip\n", peer.name);
      return false;
    }
    result->packed = packed.size();
  }
  return true;
}


void printRow(const std::string& name, const Result& r) {
  std::printf("| %-10s | %-11s | %10llu | %10llu | %6.2f%% | %9.2f | %9.1f |\n", name.c_str(),
              r.tool.c_str(), static_cast<unsigned long long>(r.size),
              static_cast<unsigned long long>(r.packed), 100.0 * double(r.packed) / double(std::max<uint64_t>(r.size, 1)),
              megabytesPerSecond(r.size, r.packSeconds), megabytesPerSecond(r.size, r.unpackSeconds));
  std::fflush(stdout);
}

void addTo(Result* total, const Result& r) {
  total->tool = r.tool;
  total->size += r.size;
  total->packed += r.packed;
  total->packSeconds += r.packSeconds;
  total->unpackSeconds += r.unpackSeconds;
}

const Result* findTool(const std::vector<Result>& totals, const std::string& tool) {
  for (const Result& r : totals) {
    if (r.tool == tool) return &r;
  }
  return nullptr;
}

void printGoals(const std::vector<Result>& totals, int defaultLevel) {
  const Result* gzip = findTool(totals, "gzip -9");
  const Result* xz = findTool(totals, "xz -9");
  const Result* ours = findTool(totals, "tul -" + std::to_string(defaultLevel));
  const Result* best = findTool(totals, "tul -5");
  std::printf("\nGoals (totals):\n");
  if (gzip != nullptr) {
    const double gzipUnpack = megabytesPerSecond(gzip->size, gzip->unpackSeconds);
    for (const Result& r : totals) {
      if (r.tool.rfind("tul", 0) != 0) continue;
      const double speed = megabytesPerSecond(r.size, r.unpackSeconds);
      std::printf("  %-9s decompression %.1f MB/s vs gzip -d %.1f MB/s: %s\n", r.tool.c_str(), speed,
                  gzipUnpack, speed >= gzipUnpack ? "met" : "missed");
    }
  }
  if (gzip != nullptr && ours != nullptr) {
    const double smaller = 1.0 - double(ours->packed) / double(gzip->packed);
    std::printf("  %s %.1f%% smaller than gzip -9 (goal 10%%): %s\n", ours->tool.c_str(), 100 * smaller,
                smaller >= 0.10 ? "met" : "missed");
    const double speed = megabytesPerSecond(ours->size, ours->packSeconds);
    const double gzipSpeed = megabytesPerSecond(gzip->size, gzip->packSeconds);
    std::printf("  %s compression %.2f MB/s vs gzip -9 %.2f MB/s: %s\n", ours->tool.c_str(), speed, gzipSpeed,
                speed >= gzipSpeed ? "met" : "missed");
  }
  if (xz != nullptr && best != nullptr) {
    const double larger = double(best->packed) / double(xz->packed) - 1.0;
    std::printf("  %s %.1f%% %s than xz -9 (goal within 10%% larger): %s\n", best->tool.c_str(),
                100 * (larger < 0 ? -larger : larger), larger < 0 ? "smaller" : "larger", larger <= 0.10 ? "met" : "missed");
  }
}

// The filter goals per category: executables at least as small as xz with its x86 filter,
// audio smaller than every general-purpose peer.
std::string categoryGoal(const std::string& name, const std::vector<Result>& results, int bestLevel) {
  const Result* best = findTool(results, "tul -" + std::to_string(bestLevel));
  if (best == nullptr) return "";
  char line[256];
  if (name == "exe.bin") {
    const Result* xz = findTool(results, "xz --x86 -9");
    if (xz == nullptr) return "";
    std::snprintf(line, sizeof line, "%s: %s %llu vs xz --x86 -9 %llu (goal: not larger): %s", name.c_str(),
                  best->tool.c_str(), static_cast<unsigned long long>(best->packed),
                  static_cast<unsigned long long>(xz->packed), best->packed <= xz->packed ? "met" : "missed");
    return line;
  }
  if (name == "audio.wav") {
    const Result* smallest = nullptr;
    for (const Result& r : results) {
      if (r.tool.rfind("tul", 0) != 0 && (smallest == nullptr || r.packed < smallest->packed)) smallest = &r;
    }
    if (smallest == nullptr) return "";
    std::snprintf(line, sizeof line, "%s: %s %llu vs the smallest peer, %s, %llu (goal: smaller): %s", name.c_str(),
                  best->tool.c_str(), static_cast<unsigned long long>(best->packed), smallest->tool.c_str(),
                  static_cast<unsigned long long>(smallest->packed), best->packed < smallest->packed ? "met" : "missed");
    return line;
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  std::string corpus = "bench/corpus";
  std::vector<int> levels = {1, 3, 5, BEST_LZ_ONLY};
  int repeat = 1;
  std::string only;
  bool withoutFilters = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--corpus") {
      corpus = argv[i + 1];
    } else if (option == "--repeat") {
      repeat = std::max(1, std::atoi(argv[i + 1]));
    } else if (option == "--no-filters") {
      withoutFilters = std::atoi(argv[i + 1]) != 0;
    } else if (option == "--only") {
      only = argv[i + 1];
    } else if (option == "--levels") {
      levels.clear();
      for (const char* p = argv[i + 1]; *p != 0; p++) {
        if (*p >= '0' && *p <= '5') levels.push_back(*p - '0');
      }
    } else {
      std::fprintf(stderr, "usage: %s [--corpus DIR] [--levels 1,3,5] [--repeat N] [--only NAME] [--no-filters 1]\n",
                   argv[0]);
      return 2;
    }
  }
  const std::string scratch = corpus + "/scratch";
  if (std::system(("mkdir -p '" + scratch + "'").c_str()) != 0) return 2;

  std::printf("| data       | tool        |      bytes |     packed |  ratio | pack MB/s | unpack MB/s |\n");
  std::printf("|------------|-------------|------------|------------|--------|-----------|-------------|\n");
  std::vector<Result> totals;
  std::vector<std::string> modelGoals;
  std::vector<std::string> categoryGoals;
  for (const char* name : CORPUS_FILES) {
    if (!only.empty() && only != name) continue;
    const std::string path = corpus + "/" + name;
    Bytes data;
    if (!readFile(path, &data)) {
      std::fprintf(stderr, "%s is missing: run bench/make_corpus.sh first\n", path.c_str());
      return 2;
    }
    std::vector<Result> results;
    for (const int level : levels) {
      Result r;
      if (!measureOurs(level, true, data, repeat, &r)) return 1;
      results.push_back(r);
    }
    if (withoutFilters) {
      Result r;
      if (!measureOurs(LzEncoder::MAX_LEVEL, false, data, repeat, &r)) return 1;
      results.push_back(r);
    }
    for (const Peer& peer : PEERS) {
      Result r;
      if (!measurePeer(peer, path, data, scratch, repeat, &r)) return 1;
      results.push_back(r);
    }
    // The context model's goal: text and source at the best level smaller than xz -9.
    const Result* best = findTool(results, "tul -5");
    const Result* xz = findTool(results, "xz -9");
    if (best != nullptr && xz != nullptr && (std::strcmp(name, "text.txt") == 0 || std::strcmp(name, "source.txt") == 0)) {
      const double smaller = 1.0 - double(best->packed) / double(xz->packed);
      char line[160];
      std::snprintf(line, sizeof line, "%s: tul -5 %.1f%% smaller than xz -9 (goal: smaller): %s", name,
                    100 * smaller, smaller > 0 ? "met" : "missed");
      modelGoals.push_back(line);
    }
    for (size_t k = 0; k < results.size(); k++) {
      printRow(name, results[k]);
      if (totals.size() <= k) totals.push_back(Result{});
      addTo(&totals[k], results[k]);
    }
    categoryGoals.push_back(categoryGoal(name, results, LzEncoder::MAX_LEVEL));
  }
  for (const Result& total : totals) printRow("total", total);
  printGoals(totals, LzEncoder::DEFAULT_LEVEL);
  for (const std::string& line : modelGoals) std::printf("  %s\n", line.c_str());
  for (const std::string& line : categoryGoals) {
    if (!line.empty()) std::printf("  %s\n", line.c_str());
  }
  return 0;
}
