// The block coder on hand-picked token sequences, decoded by the LZ decoder: every match code
// (the last match again, each recent distance, short distances, new distances at slot and
// bonus boundaries, low-distance repeats), block changes and solid continuation. Also the
// parsers' promise never to emit a match the decoder's window flush cannot take.
#include <gtest/gtest.h>

#include "pack/lz_block_coder.h"
#include "pack/lz_lazy_parser.h"
#include "pack/lz_optimal_parser.h"
#include "tests/pack/pack_test_support.h"

using namespace lzpack;
using namespace packtest;

namespace {

// Tokens with the bytes they stand for: literals from a fixed pseudo-random source, matches
// copied from what came before.
struct TokenScript {
  std::vector<LzToken> tokens;
  Bytes expected;
  uint32_t seed = 12345;

  void literals(size_t count) {
    for (size_t i = 0; i < count; i++) {
      seed = seed * 1103515245u + 12345u;
      const uint8_t byte = uint8_t(seed >> 16);
      tokens.push_back(literalToken(byte));
      expected.push_back(byte);
    }
  }
  void match(uint32_t length, uint32_t distance) {
    ASSERT_LE(distance, expected.size());
    tokens.push_back(matchToken(length, distance));
    for (uint32_t i = 0; i < length; i++) expected.push_back(expected[expected.size() - distance]);
  }
};

Bytes codeFile(BlockCoder* coder, const std::vector<LzToken>& tokens, bool solid) {
  coder->beginFile(solid);
  coder->addTokens(tokens.data(), tokens.size());
  coder->finishFile();
  Bytes packed = coder->output().bytes();
  coder->output().clearBytes();
  return packed;
}

void expectDecodes(const TokenScript& script) {
  BlockCoder coder;
  const Bytes packed = codeFile(&coder, script.tokens, false);
  Unpacker unpacker;
  EXPECT_EQ(firstDifference(unpacker.unpackFile(packed, script.expected.size(), false), script.expected), -1);
  EXPECT_EQ(unpacker.lastReject(), LZ_REJECT_NONE);
  EXPECT_EQ(unpacker.consumed(), packed.size());
}

TEST(BlockCoder, RepeatedMatchesUseTheLastMatchAndRecentDistances) {
  TokenScript s;
  s.literals(2000);
  s.match(10, 1000);
  s.match(10, 1000);  // the last match again
  s.match(7, 300);
  s.match(9, 1500);
  s.match(4, 1999);
  s.match(5, 300);    // recent distance 2
  s.match(6, 1000);   // recent distance 3
  s.match(2, 1999);   // a 2-byte match at a recent distance
  s.match(257, 1500); // the longest recent-distance match
  s.match(258, 700);  // too long for a recent distance: a new one
  s.match(258, 700);
  expectDecodes(s);
}

TEST(BlockCoder, ShortDistancesAtEverySlotEdge) {
  TokenScript s;
  s.literals(300);
  for (uint32_t distance : {1u, 4u, 5u, 8u, 9u, 16u, 17u, 32u, 33u, 64u, 65u, 128u, 129u, 192u, 193u, 256u}) {
    s.match(2, distance);
    s.literals(1);
  }
  expectDecodes(s);
}

TEST(BlockCoder, NewDistancesAtSlotAndBonusEdges) {
  TokenScript s;
  s.literals(300000);
  const uint32_t distances[] = {1,      2,      3,      4,       5,       7,       32,      33,
                                48,     49,     0x1FFF, 0x2000,  0x2001,  0x3FFFF, 0x40000, 0x40001,
                                131072, 131073, 196609, 262144, 299999};
  for (uint32_t distance : distances) {
    const uint32_t shortest = newMatchMinLength(distance);
    for (uint32_t length : {shortest, shortest + 7, newMatchMaxLength(distance)}) {
      s.match(length, distance);
      s.literals(3);
    }
  }
  expectDecodes(s);
}

TEST(BlockCoder, LowDistanceRepeatsOfEveryRunLength) {
  // Long distances whose low four bits agree in runs of 1 to 40: the coder may send one
  // repeat symbol for 16 of them, after which the decoder reuses the value unasked.
  for (int run : {1, 15, 16, 17, 31, 32, 33, 40}) {
    TokenScript s;
    s.literals(70000);
    for (int i = 0; i < run; i++) {
      s.match(5, 0x1005 + 0x130 * uint32_t(i % 7));  // slot 20 and up, low bits 4
      s.literals(2);
    }
    s.match(6, 0x2345);
    for (int i = 0; i < 20; i++) s.match(4, 0x100 + 16 * uint32_t(i));  // low bits 15
    SCOPED_TRACE(run);
    expectDecodes(s);
  }
}

TEST(BlockCoder, ChangingStatisticsStartNewBlocks) {
  // Long stretches of literals, then of matches, then literals of another alphabet: the coder
  // should send new tables, and the result must still decode.
  TokenScript s;
  s.literals(30000);
  for (int i = 0; i < 30000; i++) s.match(3 + uint32_t(i % 20), 1 + uint32_t(i % 5000));
  for (int i = 0; i < 30000; i++) {
    s.tokens.push_back(literalToken(uint8_t('a' + i % 3)));
    s.expected.push_back(uint8_t('a' + i % 3));
  }
  BlockCoder coder;
  const Bytes packed = codeFile(&coder, s.tokens, false);
  // Literals at 8 bits, matches at ~20: one table set for all would cost more than this.
  EXPECT_LT(packed.size(), 30000u + 30000u * 20 / 8);
  EXPECT_EQ(firstDifference(unpack(packed, s.expected.size()), s.expected), -1);
}

TEST(BlockCoder, SolidFilesKeepTablesThatFitAndReplaceThoseThatDoNot) {
  TokenScript first;
  first.literals(5000);
  first.match(40, 3000);
  TokenScript second = first;  // continues the same output
  const size_t secondStart = second.tokens.size();
  for (int i = 0; i < 3; i++) {  // bytes the first file had
    second.tokens.push_back(literalToken(first.expected[size_t(i)]));
    second.expected.push_back(first.expected[size_t(i)]);
  }
  second.match(40, 2984);  // same length, distance slot and low bits as the first file's match
  TokenScript third = second;
  const size_t thirdStart = third.tokens.size();
  third.match(3, 7);           // a short new distance the tables lack
  third.tokens.push_back(literalToken(0x00));
  third.expected.push_back(0x00);

  BlockCoder coder;
  Unpacker unpacker;
  const Bytes packed1 = codeFile(&coder, first.tokens, false);
  EXPECT_EQ(firstDifference(unpacker.unpackFile(packed1, first.expected.size(), false), first.expected), -1);
  const std::vector<LzToken> tokens2(second.tokens.begin() + std::ptrdiff_t(secondStart), second.tokens.end());
  const Bytes packed2 = codeFile(&coder, tokens2, true);
  EXPECT_LE(packed2.size(), 8u) << "the tables of the first file should carry over";
  const Bytes expected2(second.expected.begin() + std::ptrdiff_t(first.expected.size()), second.expected.end());
  EXPECT_EQ(unpacker.unpackFile(packed2, expected2.size(), true), expected2);
  const std::vector<LzToken> tokens3(third.tokens.begin() + std::ptrdiff_t(thirdStart), third.tokens.end());
  const Bytes packed3 = codeFile(&coder, tokens3, true);
  const Bytes expected3(third.expected.begin() + std::ptrdiff_t(second.expected.size()), third.expected.end());
  EXPECT_EQ(unpacker.unpackFile(packed3, expected3.size(), true), expected3);
  // An empty solid file: just the end mark.
  EXPECT_EQ(codeFile(&coder, {}, true).size(), 1u);
}

TEST(BlockCoder, AnEmptyFileIsATableSetAndTheEndMark) {
  BlockCoder coder;
  const Bytes packed = codeFile(&coder, {}, false);
  EXPECT_GT(packed.size(), 0u);
  EXPECT_LT(packed.size(), 16u);
  Unpacker unpacker;
  EXPECT_TRUE(unpacker.unpackFile(packed, 0, false).empty());
  EXPECT_EQ(unpacker.lastReject(), LZ_REJECT_NONE);
}

// The decoder's window flush cannot take a 260-byte match that ends exactly where its
// unwritten data begins, so no parser may produce one: long runs of equal data far back
// (where a new-distance match could reach 260) must come out as matches of at most 259.
class ParserMatchLimit : public testing::TestWithParam<bool> {};

TEST_P(ParserMatchLimit, NoMatchIsLongerThan259AndEveryMatchIsCodable) {
  const bool optimal = GetParam();
  const Bytes block = makeRandom(0x40000 + 5000, 61);
  Bytes data = block;
  data.insert(data.end(), block.begin(), block.end());  // one copy 0x41388 back
  data.insert(data.end(), 3000, 'z');                     // and a run at distance 1
  const MatchFinderParams finderParams = {optimal, 18, 16, 32, 192, true, true};
  std::unique_ptr<LzParser> parser;
  if (optimal) {
    parser.reset(new OptimalParser(finderParams, OptimalParams{1}));
  } else {
    parser.reset(new LazyParser(finderParams, LazyParams{2, 192, MAX_MATCH_LENGTH}));
  }
  ParseWindow window = {data.data(), 0, uint32_t(data.size())};
  RepState state;
  resetRepState(&state);
  std::vector<LzToken> tokens;
  uint32_t pos = 0;
  while (pos < data.size()) pos = parser->parse(window, pos, std::min<uint32_t>(pos + 65536, uint32_t(data.size())), &state, &tokens);
  RepState check;
  resetRepState(&check);
  uint32_t longest = 0;
  size_t farMatches = 0;
  for (const LzToken& token : tokens) {
    if (token.distance == 0) continue;
    longest = std::max<uint32_t>(longest, token.length);
    if (token.distance >= LONG_DISTANCE_2 && token.length == 259) farMatches++;
    const MatchCode code = classifyMatch(check, token.length, token.distance);
    ASSERT_NE(code.kind, KIND_NONE) << token.length << " at " << token.distance;
    applyMatch(&check, code, token.length, token.distance);
  }
  EXPECT_EQ(longest, 259u);
  EXPECT_GT(farMatches, 100u) << "the far copy should be found";
}

INSTANTIATE_TEST_SUITE_P(LazyAndOptimal, ParserMatchLimit, testing::Bool());

}  // namespace
