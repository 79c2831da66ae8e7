// Our context model against an independent codec of the same model (variant H with the same
// memory geometry): its streams, made at test time, must decode to the original bytes with
// our model through an adapter for that codec's range coder. Small arenas make both models
// restart many times; the output only matches when every restart falls on the same byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unpack/ppm_test_support.h"

namespace {

using ppmtest::OracleCase;

uint32_t nextRandom(uint32_t* state) {
  *state = *state * 1103515245u + 12345u;
  return *state >> 16;
}

// Words, spaces, punctuation and line breaks: what context modelling is made for.
std::vector<uint8_t> textInput(size_t size, uint32_t seed) {
  static const char* const words[] = {"the", "model", "context", "escape", "symbol", "order", "arena", "of",
                                      "and", "Restart", "frequency", "12345", "units", "suffix", "binary"};
  std::vector<uint8_t> out;
  while (out.size() < size) {
    const std::string word = words[nextRandom(&seed) % 15];
    out.insert(out.end(), word.begin(), word.end());
    const uint32_t gap = nextRandom(&seed) % 12;
    out.push_back(gap == 0 ? '\n' : gap == 1 ? ',' : ' ');
  }
  out.resize(size);
  return out;
}

// Random bytes from an alphabet of `width` symbols starting at `first`.
std::vector<uint8_t> noiseInput(size_t size, uint32_t seed, uint32_t first, uint32_t width) {
  std::vector<uint8_t> out(size);
  for (uint8_t& b : out) b = uint8_t(first + nextRandom(&seed) % width);
  return out;
}

// Long runs and short repeats: binary contexts and long successes.
std::vector<uint8_t> runsInput(size_t size, uint32_t seed) {
  std::vector<uint8_t> out;
  while (out.size() < size) {
    const uint8_t b = uint8_t(nextRandom(&seed) % 7 * 37);
    out.insert(out.end(), 1 + nextRandom(&seed) % 300, b);
  }
  out.resize(size);
  return out;
}

// Text with stretches of noise in between.
std::vector<uint8_t> mixedInput(size_t size, uint32_t seed) {
  std::vector<uint8_t> out;
  while (out.size() < size) {
    const std::vector<uint8_t> part =
        nextRandom(&seed) % 3 == 0 ? noiseInput(500, seed, 0, 256) : textInput(3000, seed);
    out.insert(out.end(), part.begin(), part.end());
    nextRandom(&seed);
  }
  out.resize(size);
  return out;
}

struct OracleResult {
  std::vector<uint8_t> output;
  int restarts = 0;
  PpmReject reject = PPM_REJECT_NONE;
};

// Decodes as many bytes as the input had; counts the restarts (the text area only shrinks
// when the model starts over).
OracleResult decodeOracleStream(const OracleCase& c) {
  OracleResult result;
  PpmModel model;
  model.init(nullptr);
  model.start(c.order, c.memory);
  ppmtest::OracleCoder coder(&c.encoded);
  for (size_t i = 0; i < c.input.size(); ++i) {
    const uint32_t textBefore = model.arena.text;
    const int32_t symbol = ppmCodeSymbol(&model, &coder);
    if (symbol < 0) {
      result.reject = model.reject;
      break;
    }
    result.output.push_back(uint8_t(symbol));
    if (model.arena.text < textBefore) ++result.restarts;
  }
  model.release();
  return result;
}

struct InputCase {
  const char* name;
  int32_t order;
  uint32_t memory;
  std::vector<uint8_t> input;
  int minRestarts;  // the arena is small enough to make the model start over this often
};

TEST(PpmOracle, IndependentEncoderStreamsDecodeToTheirInput) {
  const std::vector<InputCase> inputs = {
      {"empty", 8, 1u << 20, {}, 0},
      {"one byte", 16, 1u << 20, {'x'}, 0},
      {"order 2 smallest arena", 2, 2048, textInput(20000, 1), 3},
      {"order 3 noise smallest arena", 3, 2048, noiseInput(8000, 2, 40, 30), 3},
      {"order 4 text", 4, 1u << 20, textInput(300000, 3), 0},
      {"order 5 all bytes", 5, 1u << 20, noiseInput(60000, 4, 0, 256), 0},
      {"order 6 mixed", 6, 1u << 16, mixedInput(200000, 5), 2},
      {"order 12 runs", 12, 30000, runsInput(100000, 6), 1},
      {"order 19 small", 19, 4096, textInput(30000, 7), 3},
      {"order 25 mixed", 25, 10000, mixedInput(60000, 8), 2},
      {"order 64 smallest arena", 64, 2048, textInput(20000, 9), 3},
      {"order 64 large", 64, 1u << 22, textInput(250000, 10), 0},
  };
  std::vector<OracleCase> cases;
  for (const InputCase& c : inputs) cases.push_back({c.order, c.memory, c.input, {}});
  if (!ppmtest::encodeWithOracle(&cases)) {
    GTEST_SKIP() << "python3 with the ppmd module (Debian package python3-ppmd) is not available";
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(inputs[i].name);
    const OracleResult result = decodeOracleStream(cases[i]);
    EXPECT_EQ(result.reject, PPM_REJECT_NONE);
    ASSERT_EQ(result.output.size(), inputs[i].input.size());
    EXPECT_TRUE(result.output == inputs[i].input);
    EXPECT_GE(result.restarts, inputs[i].minRestarts);
  }
}

}  // namespace
