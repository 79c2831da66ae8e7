// Filters in the compressor: executables, audio, images and tables are packed through
// filters, and the decoder restores them whether it recognises the programs or interprets
// them; filters carry over in a solid run; the output does not depend on the write sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/pack/pack_test_support.h"

namespace {

using packtest::Bytes;

void put16(Bytes* d, size_t at, uint32_t v) {
  (*d)[at] = uint8_t(v);
  (*d)[at + 1] = uint8_t(v >> 8);
}

void put32(Bytes* d, size_t at, uint32_t v) {
  put16(d, at, v & 0xFFFF);
  put16(d, at + 2, v >> 16);
}

// Instruction-like bytes with a call (E8) or jump (E9) every few bytes to one of a few
// dozen functions, coded relative to the call as x86 code has it.
Bytes makeCode(size_t size, uint32_t seed, uint64_t position) {
  std::mt19937 random(seed);
  Bytes out(size);
  std::vector<uint32_t> functions(40);
  for (uint32_t& f : functions) f = random() % uint32_t(size + 0x10000);
  for (size_t i = 0; i < size;) {
    if (i + 5 <= size && random() % 4 == 0) {
      out[i] = random() % 3 == 0 ? 0xE9 : 0xE8;
      const uint32_t target = functions[random() % functions.size()];
      put32(&out, i + 1, uint32_t(target - (position + i + 5)));
      i += 5;
    } else {
      static const uint8_t common[] = {0x8B, 0x45, 0x89, 0x48, 0x83, 0xC4, 0x5D, 0xC3, 0x00, 0xFF};
      out[i++] = common[random() % sizeof common];
    }
  }
  return out;
}

// A PE file: DOS header, PE header of a 32-bit program, one code section at 0x400.
Bytes makePe(size_t codeSize, uint32_t seed) {
  const size_t codeAt = 0x400;
  Bytes pe(codeAt);
  pe[0] = 'M';
  pe[1] = 'Z';
  put32(&pe, 0x3C, 0x80);
  std::copy_n("PE\0\0", 4, pe.begin() + 0x80);
  put16(&pe, 0x84, 0x14C);
  put16(&pe, 0x86, 1);
  put16(&pe, 0x94, 0xE0);
  const size_t section = 0x80 + 24 + 0xE0;
  std::copy_n(".text", 5, pe.begin() + long(section));
  put32(&pe, section + 16, uint32_t(codeSize));
  put32(&pe, section + 20, uint32_t(codeAt));
  put32(&pe, section + 36, 0x60000020);
  const Bytes code = makeCode(codeSize, seed, codeAt);
  pe.insert(pe.end(), code.begin(), code.end());
  const Bytes tail = packtest::makeText(5000, seed);
  pe.insert(pe.end(), tail.begin(), tail.end());
  return pe;
}

// 16-bit stereo PCM: two tones with a little noise.
Bytes makeWave(size_t frames, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes w(44);
  std::copy_n("RIFF", 4, w.begin());
  put32(&w, 4, uint32_t(36 + frames * 4));
  std::copy_n("WAVEfmt ", 8, w.begin() + 8);
  put32(&w, 16, 16);
  put16(&w, 20, 1);
  put16(&w, 22, 2);
  put32(&w, 24, 44100);
  put32(&w, 28, 44100 * 4);
  put16(&w, 32, 4);
  put16(&w, 34, 16);
  std::copy_n("data", 4, w.begin() + 36);
  put32(&w, 40, uint32_t(frames * 4));
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < 2; ++c) {
      const double t = double(i) / 44100;
      const double v = 9000 * std::sin(t * (c == 0 ? 2765 : 1870)) + 3000 * std::sin(t * 611) + int(random() % 64);
      const uint32_t s = uint32_t(int32_t(v)) & 0xFFFF;
      w.push_back(uint8_t(s));
      w.push_back(uint8_t(s >> 8));
    }
  }
  return w;
}

// An RGB picture in PPM form: smooth gradients with a little noise.
Bytes makePpm(uint32_t width, uint32_t height, uint32_t seed) {
  std::mt19937 random(seed);
  const std::string header = "P6\n# test\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  Bytes p(header.begin(), header.end());
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      p.push_back(uint8_t(x + y + random() % 4));
      p.push_back(uint8_t(2 * x - y + random() % 4));
      p.push_back(uint8_t(x * y / 64 + random() % 4));
    }
  }
  return p;
}

struct Sample {
  const char* what;
  Bytes data;
};

std::vector<Sample> samples() {
  std::vector<Sample> s;
  s.push_back({"PE code section", makePe(300000, 1)});
  s.push_back({"code without a header", makeCode(200000, 2, 0)});
  s.push_back({"WAV audio", makeWave(150000, 3)});
  s.push_back({"PPM image", makePpm(500, 300, 4)});
  s.push_back({"table of records", packtest::makeRecords(150000, 5)});
  return s;
}

// Decodes with the built-in routines recognised and with every program interpreted.
void expectBothWays(const Bytes& packed, const Bytes& original, const char* what) {
  for (const bool recognize : {true, false}) {
    packtest::Unpacker unpacker;
    unpacker.decoder().filters.recognizeBuiltins = recognize;
    const Bytes out = unpacker.unpackFile(packed, original.size(), false);
    EXPECT_EQ(packtest::firstDifference(out, original), -1) << what << (recognize ? " native" : " interpreted");
    EXPECT_GT(unpacker.decoder().filters.filters.size, 0u) << what << ": a filter was used";
  }
}

TEST(FilterEncoder, FilteredDataDecodesTheSameWithRoutinesRecognisedOrInterpreted) {
  for (const Sample& s : samples()) {
    for (const int level : {1, 5}) {
      expectBothWays(packtest::pack(level, s.data), s.data, s.what);
    }
  }
}

TEST(FilterEncoder, OutputDoesNotDependOnWriteSizes) {
  for (const Sample& s : samples()) {
    EXPECT_EQ(packtest::pack(3, s.data, {1000, 77777, 5}), packtest::pack(3, s.data)) << s.what;
  }
}

// The second file of a solid run uses the filter the first one defined, by number alone.
TEST(FilterEncoder, FiltersCarryOverInASolidRun) {
  const Bytes first = makePe(100000, 7), second = makePe(120000, 8);
  LzEncoder encoder(3);
  const Bytes packedFirst = packtest::packFile(&encoder, first, false);
  const Bytes packedSecond = packtest::packFile(&encoder, second, true);
  for (const bool recognize : {true, false}) {
    packtest::Unpacker unpacker;
    unpacker.decoder().filters.recognizeBuiltins = recognize;
    EXPECT_EQ(unpacker.unpackFile(packedFirst, first.size(), false), first);
    EXPECT_EQ(unpacker.unpackFile(packedSecond, second.size(), true), second);
  }
}

}  // namespace
