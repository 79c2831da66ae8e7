// The extractor's decoder in memory next to libdeflate's library decoder, on the files of
// bench/make_corpus.sh: each file is packed once by our compressor at the default level
// (and once more with LZ alone, which leaves the context model out of the figure) and by
// libdeflate at its best level, then decoded --repeat times from memory into memory by each.
// Prints MB/s of unpacked bytes per second of the thread's CPU time, the median of the
// repeats with the spread (slowest and fastest), ours beside libdeflate's. Every decode is
// checked against the input.
//
// Our decoder runs as in an extraction: one decoder object for all files (its window made
// once), every file a non-solid one, output handed on in the pieces the window flushes.
//
// Usage: decoder_bench [--corpus DIR] [--repeat N] [--only NAME]
#include <libdeflate.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "pack/lz_encoder.h"
#include "pack/pack_encoder.h"
#include "unpack/lz_decoder.h"

namespace {

using namespace bench;

const char* const CORPUS_FILES[] = {"exe.bin", "text.txt", "source.txt", "image.ppm", "audio.wav"};
const int LIBDEFLATE_LEVEL = 12;

double threadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

Bytes packOurs(const Bytes& data, const PpmChoice& ppm) {
  PackEncoder encoder(LzEncoder::DEFAULT_LEVEL, ppm);
  return packWhole(&encoder, data);
}

Bytes packLibdeflate(const Bytes& data) {
  libdeflate_compressor* const compressor = libdeflate_alloc_compressor(LIBDEFLATE_LEVEL);
  Bytes packed(libdeflate_deflate_compress_bound(compressor, data.size()));
  packed.resize(libdeflate_deflate_compress(compressor, data.data(), data.size(), packed.data(), packed.size()));
  libdeflate_free_compressor(compressor);
  return packed;
}

// The median and the spread of one decoder's repeats, in MB/s.
struct Speed {
  double median = 0;
  double slowest = 0;
  double fastest = 0;
  uint64_t packed = 0;
};

Speed speedOf(std::vector<double> seconds, size_t bytes, size_t packed) {
  std::sort(seconds.begin(), seconds.end());
  Speed speed;
  speed.median = megabytesPerSecond(bytes, seconds[seconds.size() / 2]);
  speed.slowest = megabytesPerSecond(bytes, seconds.back());
  speed.fastest = megabytesPerSecond(bytes, seconds.front());
  speed.packed = packed;
  return speed;
}

bool measureOurs(LzDecoder* decoder, MemoryIo* io, const Bytes& packed, const Bytes& data, int repeat,
                 Speed* speed) {
  std::vector<double> seconds;
  Bytes output;
  output.reserve(data.size());
  for (int run = 0; run < repeat; run++) {
    output.clear();
    io->input = &packed;
    io->position = 0;
    io->output = &output;
    const double start = threadSeconds();
    decoder->decode(LzEncoder::UNPACK_VERSION, false, int64_t(data.size()));
    seconds.push_back(threadSeconds() - start);
    if (output != data) return false;
  }
  *speed = speedOf(seconds, data.size(), packed.size());
  return true;
}

bool measureLibdeflate(const Bytes& packed, const Bytes& data, int repeat, Speed* speed) {
  libdeflate_decompressor* const decompressor = libdeflate_alloc_decompressor();
  std::vector<double> seconds;
  Bytes output(data.size());
  bool same = true;
  for (int run = 0; run < repeat && same; run++) {
    const double start = threadSeconds();
    const libdeflate_result result = libdeflate_deflate_decompress(decompressor, packed.data(), packed.size(),
                                                                   output.data(), output.size(), nullptr);
    seconds.push_back(threadSeconds() - start);
    same = result == LIBDEFLATE_SUCCESS && output == data;
  }
  libdeflate_free_decompressor(decompressor);
  if (same) *speed = speedOf(seconds, data.size(), packed.size());
  return same;
}

void printRow(const std::string& name, size_t bytes, const char* tool, const Speed& s) {
  std::printf("| %-10s | %-16s | %10zu | %10llu | %8.1f | %8.1f - %-8.1f |\n", name.c_str(), tool, bytes,
              static_cast<unsigned long long>(s.packed), s.median, s.slowest, s.fastest);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string corpus = "bench/corpus";
  int repeat = 9;
  std::string only;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--corpus") {
      corpus = argv[i + 1];
    } else if (option == "--repeat") {
      repeat = std::max(1, std::atoi(argv[i + 1]));
    } else if (option == "--only") {
      only = argv[i + 1];
    } else {
      std::fprintf(stderr, "usage: %s [--corpus DIR] [--repeat N] [--only NAME]\n", argv[0]);
      return 2;
    }
  }

  MemoryIo io = {nullptr, 0, nullptr};
  LzDecoder decoder;
  decoder.create(io.packedIo());
  std::printf("Median of %d decodes, MB/s of unpacked data per CPU second (spread: slowest - fastest)\n",
              repeat);
  std::printf("| data       | decoder          |      bytes |     packed |     MB/s | spread              |\n");
  std::printf("|------------|------------------|------------|------------|----------|---------------------|\n");
  int failures = 0;
  int behind = 0;
  for (const char* name : CORPUS_FILES) {
    if (!only.empty() && only != name) continue;
    const std::string path = corpus + "/" + name;
    Bytes data;
    if (!readFile(path, &data)) {
      std::fprintf(stderr, "%s is missing: run bench/make_corpus.sh first\n", path.c_str());
      return 2;
    }
    const Bytes packedDefault = packOurs(data, defaultPpmChoice(LzEncoder::DEFAULT_LEVEL));
    const Bytes packedLz = packOurs(data, PpmChoice());
    const Bytes packedPeer = packLibdeflate(data);
    Speed ours;
    Speed oursLz;
    Speed peer;
    if (!measureOurs(&decoder, &io, packedDefault, data, repeat, &ours) ||
        !measureOurs(&decoder, &io, packedLz, data, repeat, &oursLz)) {
      std::fprintf(stderr, "%s: our decoder's output differs from the input\n", name);
      failures++;
      continue;
    }
    if (!measureLibdeflate(packedPeer, data, repeat, &peer)) {
      std::fprintf(stderr, "%s: libdeflate's output differs from the input\n", name);
      failures++;
      continue;
    }
    printRow(name, data.size(), "tul -3", ours);
    printRow(name, data.size(), "tul -3, no model", oursLz);
    printRow(name, data.size(), "libdeflate -12", peer);
    if (ours.median < peer.median) behind++;
  }
  decoder.release();
  std::printf("\nGoal (ours at the default level at least as fast as libdeflate on every file): %s\n",
              failures == 0 && behind == 0 ? "met" : "missed");
  return failures == 0 ? 0 : 1;
}
