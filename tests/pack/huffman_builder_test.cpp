// Length-limited Huffman codes and table-set planning: lengths stay within the limit and
// form a complete prefix code, are optimal where the limit does not bind, canonical codes
// come in the order the decoder rebuilds them, and a planned table set's pre-table tokens
// give back exactly the lengths they were planned for.
#include <gtest/gtest.h>

#include <algorithm>
#include <queue>
#include <random>
#include <vector>

#include "pack/huffman_builder.h"
#include "pack/lz_table_writer.h"

using namespace lzpack;

namespace {

// Sum over used symbols of 2^(limit - length): 2^limit for a complete code.
uint64_t kraftSum(const std::vector<uint8_t>& lengths, int limit) {
  uint64_t sum = 0;
  for (const uint8_t length : lengths) {
    if (length != 0) sum += uint64_t(1) << (limit - length);
  }
  return sum;
}

// Cost of an unlimited Huffman code, by the textbook merge of the two lightest weights.
uint64_t huffmanCost(const std::vector<uint32_t>& counts) {
  std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<uint64_t>> queue;
  for (const uint32_t c : counts) {
    if (c != 0) queue.push(c);
  }
  if (queue.size() == 1) return queue.top();
  uint64_t cost = 0;
  while (queue.size() > 1) {
    const uint64_t a = queue.top();
    queue.pop();
    const uint64_t b = queue.top();
    queue.pop();
    cost += a + b;
    queue.push(a + b);
  }
  return cost;
}

struct LengthCase {
  const char* name;
  std::vector<uint32_t> counts;
};

std::vector<LengthCase> lengthCases() {
  std::vector<LengthCase> cases;
  std::vector<uint32_t> fibonacci = {1, 1};
  while (fibonacci.size() < 30) fibonacci.push_back(fibonacci[fibonacci.size() - 1] + fibonacci[fibonacci.size() - 2]);
  cases.push_back({"Fibonacci30", fibonacci});  // depth 29 unlimited
  std::vector<uint32_t> powers;
  for (int i = 0; i < 28; i++) powers.push_back(1u << i);
  cases.push_back({"PowersOfTwo", powers});
  std::mt19937 random(5);
  std::vector<uint32_t> skewed(299, 0);
  for (uint32_t& c : skewed) c = random() % 3 == 0 ? 0 : 1 + (random() % 1000) * (random() % 1000);
  cases.push_back({"Skewed299", skewed});
  cases.push_back({"Equal20", std::vector<uint32_t>(20, 7)});
  cases.push_back({"Two", {0, 5, 0, 9}});
  return cases;
}

class HuffmanLengths : public testing::TestWithParam<LengthCase> {};

TEST_P(HuffmanLengths, FitTheLimitAndFormACompleteCode) {
  const std::vector<uint32_t>& counts = GetParam().counts;
  std::vector<uint8_t> lengths(counts.size());
  buildCodeLengths(counts.data(), int(counts.size()), MAX_CODE_LENGTH, lengths.data());
  for (size_t s = 0; s < counts.size(); s++) {
    EXPECT_LE(lengths[s], MAX_CODE_LENGTH);
    EXPECT_EQ(lengths[s] == 0, counts[s] == 0) << "symbol " << s;
  }
  EXPECT_EQ(kraftSum(lengths, MAX_CODE_LENGTH), uint64_t(1) << MAX_CODE_LENGTH);
  const uint64_t bits = codedBits(counts.data(), lengths.data(), int(counts.size()));
  const uint64_t optimum = huffmanCost(counts);
  EXPECT_GE(bits, optimum);
  const uint8_t deepest = *std::max_element(lengths.begin(), lengths.end());
  if (deepest < MAX_CODE_LENGTH) EXPECT_EQ(bits, optimum) << "the limit did not bind";
}

INSTANTIATE_TEST_SUITE_P(Counts, HuffmanLengths, testing::ValuesIn(lengthCases()),
                         [](const testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

TEST(HuffmanLengths, NoSymbolGivesNoCodeAndOneSymbolGetsOneBit) {
  const uint32_t none[4] = {0, 0, 0, 0};
  const uint32_t one[4] = {0, 0, 42, 0};
  uint8_t lengths[4];
  buildCodeLengths(none, 4, MAX_CODE_LENGTH, lengths);
  EXPECT_EQ(std::vector<uint8_t>(lengths, lengths + 4), std::vector<uint8_t>(4, 0));
  buildCodeLengths(one, 4, MAX_CODE_LENGTH, lengths);
  EXPECT_EQ(std::vector<uint8_t>(lengths, lengths + 4), (std::vector<uint8_t>{0, 0, 1, 0}));
}

TEST(CanonicalCodes, FollowLengthThenSymbolOrder) {
  // Lengths 2,3,3,0,2,3,3: by (length, symbol): 0,4 get 00,01; 1,2,5,6 get 100..111.
  const uint8_t lengths[7] = {2, 3, 3, 0, 2, 3, 3};
  uint16_t codes[7];
  buildCanonicalCodes(lengths, 7, codes);
  const uint16_t expected[7] = {0b00, 0b100, 0b101, 0, 0b01, 0b110, 0b111};
  for (int s = 0; s < 7; s++) EXPECT_EQ(codes[s], expected[s]) << "symbol " << s;
}

// What the decoder makes of a planned set's tokens: changes against the reference, runs of
// the previous length or of zeros, a run cut at the end of the list.
std::vector<uint8_t> applyTokens(const TableSetPlan& plan, const std::vector<uint8_t>& previous) {
  std::vector<uint8_t> lengths;
  for (int t = 0; t < plan.tokenCount; t++) {
    const LengthToken token = plan.tokens[t];
    const size_t i = lengths.size();
    if (token.symbol < 16) {
      lengths.push_back(uint8_t((token.symbol + (plan.isDelta ? previous[i] : 0)) & 15));
      continue;
    }
    const bool isShort = token.symbol == PRE_REPEAT_SHORT || token.symbol == PRE_ZEROS_SHORT;
    const size_t count = (isShort ? 3 : 11) + token.extra;
    const bool zeros = token.symbol >= PRE_ZEROS_SHORT;
    EXPECT_TRUE(zeros || i > 0) << "a repeat needs a previous length";
    const uint8_t value = zeros ? 0 : lengths.back();
    for (size_t k = 0; k < count && lengths.size() < size_t(TABLE_SET_SYMBOLS); k++) lengths.push_back(value);
  }
  return lengths;
}

TEST(TableSetPlan, TokensRebuildTheLengthsWithAndWithoutDelta) {
  std::mt19937 random(9);
  std::vector<uint8_t> previous(TABLE_SET_SYMBOLS, 0);
  for (int round = 0; round < 6; round++) {
    std::vector<uint8_t> lengths(TABLE_SET_SYMBOLS);
    for (uint8_t& length : lengths) {
      const uint32_t r = random() % 10;
      length = r < 4 ? 0 : r < 6 ? 8 : uint8_t(1 + random() % 15);
    }
    if (round % 2 == 1) {
      // Mostly the previous set: deltas should win.
      lengths = previous;
      lengths[size_t(random() % TABLE_SET_SYMBOLS)] = 3;
    }
    if (round == 4) std::fill(lengths.end() - 2, lengths.end(), 0);  // zeros up to the end
    TableSetPlan plan;
    planTableSet(lengths.data(), previous.data(), &plan);
    EXPECT_EQ(applyTokens(plan, previous), lengths) << "round " << round;
    if (round % 2 == 1) EXPECT_TRUE(plan.isDelta) << "round " << round;
    BitWriter out;
    writeTableSet(&out, plan);
    out.alignToByte();
    EXPECT_EQ(out.bitCount(), (uint64_t(plan.bits) + 7) / 8 * 8) << "round " << round;
    previous = lengths;
  }
}

// Runs longer than one run token, runs that end exactly at the list's end or one short of
// it, and runs of every length around the short and long limits.
TEST(TableSetPlan, LongRunsAndRunsAtTheEndRebuildTheLengths) {
  std::mt19937 random(12);
  const std::vector<uint8_t> previous(TABLE_SET_SYMBOLS, 0);
  for (int round = 0; round < 200; round++) {
    std::vector<uint8_t> lengths;
    while (lengths.size() < size_t(TABLE_SET_SYMBOLS)) {
      const uint32_t kind = random() % 4;
      const size_t run = kind == 0 ? 1 + random() % 300 : kind == 1 ? 2 + random() % 14 : 1;
      const uint8_t value = kind == 0 ? 0 : uint8_t(random() % 16);
      lengths.insert(lengths.end(), run, value);
    }
    lengths.resize(TABLE_SET_SYMBOLS);
    if (round % 3 == 1) lengths.back() = 5;  // a run that ends one short of the end
    TableSetPlan plan;
    planTableSet(lengths.data(), previous.data(), &plan);
    ASSERT_EQ(applyTokens(plan, previous), lengths) << "round " << round;
  }
}

}  // namespace
